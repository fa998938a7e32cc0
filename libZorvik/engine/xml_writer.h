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

// The document as UTF-8 XML text: the XML declaration with version, encoding
// and standalone flag, the DOCTYPE as read, empty elements written as start
// and end tag, the end tag of a "cmd" below the root as "</cmd >" (so that
// only the root's can end a container), no line break after the last node.
// A document whose encoding is not UTF-8 gets its non-ASCII text as character
// references, so its bytes read the same under the encoding it declares.
// False when memory runs out.
bool XMLDataWithOptions(const Document& document, unsigned long options, std::string& out) noexcept;

}  // namespace engine
}  // namespace zorvik

#endif
