// The engine's own serializer: one pass over the tree into one string, or a
// measure of the text and then one pass straight into a buffer of its size.
// What it writes reads back as the same tree, or it is not written at all.
#ifndef ZORVIK_ENGINE_XML_WRITER_H
#define ZORVIK_ENGINE_XML_WRITER_H

#include <cstddef>
#include <string>
#include <string_view>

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

// Everything a write is asked for.
struct WriterOptions {
    bool prettyPrint = false;      // indentation inside element-only content
    bool declareEncoding = false;  // the encoding in the declaration
    StandaloneDeclaration standalone = StandaloneDeclaration::AsDocument;
    // Below the root, an element of this name ends as "</name >", and a CDATA
    // section is split inside "</name>": only the root's end tag spells the
    // guarded end tag, and the measure tells where else it stands. Empty:
    // nothing guarded. The view must outlive the write.
    std::string_view guardedName;
    // The room made up front, as a text is mostly written again at about its
    // last length; 0: the length of the text the document was read from.
    size_t expectedSize = 0;
    // A text that outgrows this many bytes is given up (WriteFailure::TooLong);
    // 0: no bound.
    size_t sizeBound = 0;

    // The options the platform's bits ask for, the others at their defaults.
    static constexpr WriterOptions fromPlatformBits(unsigned long bits) noexcept {
        WriterOptions options;
        options.prettyPrint = (bits & kPrettyPrint) != 0;
        options.declareEncoding = (bits & kIncludeContentTypeDeclaration) != 0;
        return options;
    }
};

// Why a document was not written.
enum class WriteFailure {
    None,
    NoMemory,
    // Its encoding is not UTF-8, and the text cannot be written in it as
    // 7-bit bytes (an encoding that writes ASCII otherwise, or a name,
    // comment, instruction or DTD holding a character beyond ASCII that it
    // cannot carry so): written as UTF-8 the text would contradict its
    // declaration.
    Unencodable,
    // It outgrew WriterOptions::sizeBound.
    TooLong,
    // The text would not read back (WriteReport::unreadable says why).
    Unreadable,
    // Only a measure was asked for, and a document whose encoding is not
    // UTF-8 knows its bytes only once they are made.
    NotMeasurable,
};

// What in the tree cannot be written as XML that reads back.
enum class Unreadable : unsigned char {
    None,
    Character,    // a character XML 1.0 cannot carry (WriteReport::codePoint)
    NotUtf8,      // bytes that are not UTF-8 (WriteReport::codePoint is kNotUtf8)
    Name,         // an element, attribute, namespace or instruction name that is no XML name
    Comment,      // a comment holding "--" or ending with "-"
    Instruction,  // an instruction whose target is "xml" or whose text holds "?>"
    Version,      // a declared version that is not 1.x
    Encoding,     // a declared encoding that is no encoding name, or none libxml2 knows
};

// What a write tells besides its bytes.
struct WriteReport {
    WriteFailure failure = WriteFailure::None;
    Unreadable unreadable = Unreadable::None;  // the first thing met, with Unreadable
    unsigned int codePoint = 0;
    TextMeasure measure;  // of the text written or measured
};

// The document as XML text: the XML declaration with version, encoding and
// standalone flag as the options say, the DOCTYPE as read in its place
// among the comments and instructions, empty elements written as start and
// end tag, no indentation where whitespace is content, no line break after
// the last node. A document whose encoding is not UTF-8 gets its non-ASCII
// text and attribute values as character references, and the rest in its
// own encoding when that encoding's bytes are 7-bit (ISO-2022-JP): its
// bytes read the same under the encoding it declares, and are valid UTF-8.
// False when it cannot be written, with the reason in `report`, which also
// gets the measure of what was written.
bool XMLDataWithOptions(const Document& document, const WriterOptions& options, std::string& out,
                        WriteReport* report = nullptr) noexcept;

// A document written before at this size or more is better measured and
// then written straight into a buffer of its size: a copy of text this long
// costs more than the second pass over the tree.
constexpr size_t kWriteStraightFrom = size_t{8} << 20;

// The measure of what XMLDataWithOptions would write, without making it, so
// that the bytes can go straight into a buffer of their size. False, with
// the reason in `report`, for a document that cannot be written or whose
// encoding is not UTF-8 (NotMeasurable).
bool measureXMLData(const Document& document, const WriterOptions& options,
                    WriteReport& report) noexcept;
// Writes exactly what XMLDataWithOptions would write into a buffer of the
// measured size. False, with the buffer's content undefined, when the text
// is not `size` bytes long (the document changed since it was measured),
// cannot be written, or the encoding is not UTF-8.
bool writeXMLDataInto(const Document& document, const WriterOptions& options, unsigned char* buffer,
                      size_t size) noexcept;

}  // namespace engine
}  // namespace zorvik

#endif
