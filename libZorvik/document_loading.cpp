/*
 * Vets text before a parse and keeps the resulting document in an owning slot.
 */
#include "libZorvik/document_loading.h"

#include <cstring>
#include <utility>

#include "plinth/utf8_validity.h"

namespace zorvik {
namespace adapter {

bool takesAsXmlText(const char* xml, unsigned long size) noexcept {
    // Reads xml[size], which must be readable: "ab" passes with size 2 but not 1.
    return xml != nullptr && xml[size] == '\0' &&
           takesAsXmlBytes(reinterpret_cast<const unsigned char*>(xml), size);
}

bool takesAsXmlBytes(const unsigned char* bytes, unsigned long size) noexcept {
    // NUL is valid UTF-8, so it needs its own test.
    return bytes != nullptr && std::memchr(bytes, '\0', size) == nullptr &&
           plinth::detail::isValidUtf8(bytes, size);
}

// The document must not be null; the slot holds null or a reference it owns.
void keepDocument(engine::Ref<engine::Document> document, engine::Document*& slot) noexcept {
    document->setStandalone(false);
    if (slot != nullptr) slot->release();
    slot = document.leak();
}

}  // namespace adapter
}  // namespace zorvik
