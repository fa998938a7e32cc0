// What every load of a wrapper's document shares, whichever parse made it
// (LoadXMLData and LoadDoc, or the probe's build along its parse): the load
// options the platform gives, the text a load takes, and how the document
// it made is kept.
#ifndef ZORVIK_ADAPTER_DOCUMENT_LOADING_H
#define ZORVIK_ADAPTER_DOCUMENT_LOADING_H

#include "engine/node.h"
#include "engine/xml_parser.h"

namespace zorvik {
namespace adapter {

// The engine's load options, as the platform numbers them.
constexpr unsigned long kLoadOptions = engine::kPreserveCDATA | engine::kValidate;
static_assert(kLoadOptions == 0x1002000, "platform option value");

// The text LoadXMLData takes: `size` bytes of UTF-8 up to the NUL behind them.
[[nodiscard]] bool takesAsXmlText(const char* xml, unsigned long size) noexcept;
// The same of `size` bytes that the NUL would follow in a copy.
[[nodiscard]] bool takesAsXmlBytes(const unsigned char* bytes, unsigned long size) noexcept;

// Keeps a document just loaded or created in a wrapper's slot, as every load
// and creation does: its standalone flag off, and a document kept before
// (a load called again on the wrapper) given up rather than leaked.
void keepDocument(engine::Ref<engine::Document> document, engine::Document*& slot) noexcept;

}  // namespace adapter
}  // namespace zorvik

#endif
