// The engine's own serializer: one pass over the tree into one string, or a
// measure of the text and then one pass straight into a buffer of its size.
#ifndef ZORVIK_ENGINE_XML_WRITER_H
#define ZORVIK_ENGINE_XML_WRITER_H

#include <cstddef>
#include <string>

#include "engine/node.h"
#include "engine/text_measure.h"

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
    // an element "cmd" below the root then ends as "</cmd >", and a CDATA
    // section is split inside "</cmd>", so that the root's end tag is the
    // first to read as the container's end marker.
    bool containerEndOnlyAtRoot = true;
    // A text that outgrows this many bytes is given up (WriteFailure::TooLong),
    // for one to be measured and written straight instead; 0: no bound.
    size_t giveUpPast = 0;
};

// Why a document could not be written.
enum class WriteFailure {
    None,
    NoMemory,
    // Its encoding is not UTF-8, and the text cannot be written in it as
    // 7-bit bytes (an encoding that writes ASCII otherwise, or a name,
    // comment, instruction or DTD holding a character beyond ASCII that it
    // cannot carry so): written as UTF-8 the text would contradict its
    // declaration.
    Unencodable,
    // It outgrew WriterOptions::giveUpPast.
    TooLong,
};

// The document as XML text: the XML declaration with version, encoding and
// standalone flag as `choices` say, the DOCTYPE as read in its place among
// the comments and instructions, empty elements written as start and end
// tag, no indentation where whitespace is content, no line break after the
// last node. A document whose encoding is not UTF-8 gets its non-ASCII text
// and attribute values as character references, and the rest in its own
// encoding when that encoding's bytes are 7-bit (ISO-2022-JP): its bytes
// read the same under the encoding it declares, and are valid UTF-8.
// False when it cannot be written, with the reason in `failure`; `measure`,
// when given, gets the measure of the text written.
bool XMLDataWithOptions(const Document& document, unsigned long options,
                        const WriterOptions& choices, std::string& out,
                        WriteFailure* failure = nullptr, TextMeasure* measure = nullptr) noexcept;
// The same with the default choices.
bool XMLDataWithOptions(const Document& document, unsigned long options, std::string& out) noexcept;

// A document written before at this size or more is better measured and
// then written straight into a buffer of its size: a copy of text this long
// costs more than the second pass over the tree.
constexpr size_t kWriteStraightFrom = size_t{8} << 20;

// The measure of what XMLDataWithOptions would write, without making it, so
// that the bytes can go straight into a buffer of their size. False for a
// document whose encoding is not UTF-8: its bytes are known only once made.
bool measureXMLData(const Document& document, unsigned long options, const WriterOptions& choices,
                    TextMeasure& measure) noexcept;
// Writes exactly what XMLDataWithOptions would write into a buffer of the
// measured size. False, with the buffer's content undefined, when the text
// is not `size` bytes long (the document changed since it was measured) or
// the encoding is not UTF-8.
bool writeXMLDataInto(const Document& document, unsigned long options, const WriterOptions& choices,
                      unsigned char* buffer, size_t size) noexcept;

}  // namespace engine
}  // namespace zorvik

#endif
