// The engine's own serializer: one pass over the tree into one string.
#ifndef ZORVIK_ENGINE_XML_WRITER_H
#define ZORVIK_ENGINE_XML_WRITER_H

#include <string>

#include "zv_engine/node.h"

namespace zorvik {
namespace engine {

// The platform's serialize option bits.
constexpr unsigned long kPrettyPrint = 0x20000;  // indentation inside element-only content
constexpr unsigned long kIncludeContentTypeDeclaration =
    0x40000;  // the encoding in the declaration

// How the XML declaration shows the document's standalone flag.
enum class StandaloneDeclaration {
    AsDocument,  // standalone="yes" or standalone="no", as the document holds it
    Omitted,     // no standalone attribute at all
};

// What is chosen at write time beside the platform's option bits.
struct WriterOptions {
    StandaloneDeclaration standalone = StandaloneDeclaration::AsDocument;
    // A container of XML text and application data ends at its first "</cmd>":
    // an element "cmd" below the root then ends as "</cmd >", so that the
    // root's end tag is the first to read as the container's end marker.
    bool containerEndOnlyAtRoot = true;
};

// The document as UTF-8 XML text: the XML declaration with version, encoding
// and standalone flag as `choices` say, the DOCTYPE as read, empty elements
// written as start and end tag, no line break after the last node. A
// document whose encoding is not UTF-8 gets its non-ASCII text as character
// references, so its bytes read the same under the encoding it declares.
// False when memory runs out.
bool XMLDataWithOptions(const Document& document, unsigned long options,
                        const WriterOptions& choices, std::string& out) noexcept;
// The same with the default choices.
bool XMLDataWithOptions(const Document& document, unsigned long options, std::string& out) noexcept;

}  // namespace engine
}  // namespace zorvik

#endif
