#include "libZorvik/document_loading.h"

#include <cstring>
#include <utility>

#include "plinth/utf8_validity.h"

namespace zorvik {
namespace adapter {

bool takesAsXmlText(const char* xml, unsigned long size) noexcept {
    return xml != nullptr && std::memchr(xml, '\0', size) == nullptr && xml[size] == '\0' &&
           plinth::detail::isValidUtf8(reinterpret_cast<const unsigned char*>(xml), size);
}

void keepDocument(engine::Ref<engine::Document> document, engine::Document*& slot) noexcept {
    document->setStandalone(false);
    if (slot != nullptr) slot->release();
    slot = document.leak();
}

}  // namespace adapter
}  // namespace zorvik
