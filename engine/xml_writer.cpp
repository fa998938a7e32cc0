#include "engine/xml_writer.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "engine/tree_walk.h"

namespace zorvik {
namespace engine {

namespace {

constexpr size_t kIndentWidth = 4;
// Deeper levels indent no further, so that the text of a deep tree grows
// with its size rather than with the square of its depth.
constexpr size_t kDeepestIndent = 64;

// A line break and the deepest indentation, which every shorter one begins.
struct IndentLine {
    constexpr IndentLine() : bytes() {
        bytes[0] = '\n';
        for (size_t i = 1; i < sizeof bytes; ++i) bytes[i] = ' ';
    }
    char bytes[1 + kDeepestIndent * kIndentWidth];
};
constexpr IndentLine kIndentLine;

// Replacements, byte by byte. '"' is escaped in text too, so the bytes of a
// standalone flag (` standalone="no"`) are never written outside the declaration.
struct EscapeTable {
    constexpr EscapeTable(bool attribute) : entries(), stops(), asciiStops() {
        set('&', "&amp;");
        set('<', "&lt;");
        set('>', "&gt;");
        set('"', "&quot;");
        set('\r', "&#13;");  // a re-parse would turn it into a line feed
        if (attribute) {     // a re-parse would normalize them to blanks
            set('\t', "&#9;");
            set('\n', "&#10;");
        }
    }
    constexpr void set(char byte, std::string_view replacement) {
        entries[static_cast<unsigned char>(byte)] = replacement;
        stops[static_cast<unsigned char>(byte)] = true;
        asciiStops[static_cast<unsigned char>(byte)] = true;
        for (size_t high = 0x80; high < 0x100; ++high) asciiStops[high] = true;
    }
    std::string_view entries[256];
    // The bytes where a run of text ends: those replaced, and for a text in
    // character references beyond ASCII, every byte that is not ASCII.
    bool stops[256];
    bool asciiStops[256];
};

constexpr std::string_view kEndMarker = "</cmd>";
constexpr std::string_view kContainerRoot = "cmd";
constexpr std::string_view kSpaceAttribute = "xml:space";
constexpr std::string_view kPreserve = "preserve";

constexpr EscapeTable kTextEscapes(false);
constexpr EscapeTable kAttributeEscapes(true);

// Asked on every write: compared in place, without a lowered copy.
bool isUtf8Name(const std::string& encoding) {
    const auto sameLetters = [&encoding](std::string_view name) {
        if (encoding.size() != name.size()) return false;
        for (size_t i = 0; i < name.size(); ++i) {
            const char c = encoding[i];
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != name[i])
                return false;
        }
        return true;
    };
    return sameLetters("utf-8") || sameLetters("utf8");
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Converts UTF-8 text between the encoding's handler and UTF-8; false when it fails.
bool convert(xmlCharEncodingHandlerPtr handler, bool toEncoding, std::string_view in,
             std::string& out) {
    if (in.size() > static_cast<size_t>(INT_MAX)) return false;
    xmlBufferPtr source = xmlBufferCreateSize(in.size() + 1);
    xmlBufferPtr target = xmlBufferCreateSize(in.size() * 2 + 16);
    bool converted = source != nullptr && target != nullptr &&
                     xmlBufferAdd(source, reinterpret_cast<const xmlChar*>(in.data()),
                                  static_cast<int>(in.size())) == 0;
    if (converted) {
        const int written = toEncoding ? xmlCharEncOutFunc(handler, target, source)
                                       : xmlCharEncInFunc(handler, target, source);
        converted = written >= 0 && xmlBufferLength(source) == 0;
        if (toEncoding && converted && xmlCharEncOutFunc(handler, target, nullptr) < 0)
            converted = false;  // the shift back to ASCII of a stateful encoding
    }
    if (converted)
        out.assign(reinterpret_cast<const char*>(xmlBufferContent(target)),
                   static_cast<size_t>(xmlBufferLength(target)));
    if (source != nullptr) xmlBufferFree(source);
    if (target != nullptr) xmlBufferFree(target);
    return converted;
}

// The text in the declared encoding, when that gives 7-bit bytes without NUL
// that read back as the text: ASCII as ASCII, and for ISO-2022-JP the rest
// too. False for an encoding that writes ASCII otherwise (UTF-16), that
// lacks a character of the text in 7-bit bytes, or that libxml2 does not
// know while the text holds more than ASCII; ASCII text in an unknown
// encoding stays as it is.
bool inSevenBitEncoding(const std::string& encoding, std::string& text) {
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str());
    if (handler == nullptr) return isAscii(text);
    std::string encoded;
    std::string decoded;
    const bool faithful = convert(handler, true, text, encoded) && isAscii(encoded) &&
                          encoded.find('\0') == std::string::npos &&
                          convert(handler, false, encoded, decoded) && decoded == text;
    xmlCharEncCloseFunc(handler);
    if (faithful) text.swap(encoded);
    return faithful;
}

// Length of the UTF-8 sequence at text and its code point; 0 when malformed.
size_t decodeUtf8(std::string_view text, size_t at, unsigned int& codePoint) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    codePoint = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return length;
}

// Where a serialization goes. put() takes bytes made by the writer; raw()
// takes bytes written as the tree holds them (comments, instructions, CDATA,
// the DTD), the only ones that can hold "</cmd>" besides the root's end tag.
class TextSink {
public:
    // The string is sized up front and cut to what was written at the end,
    // so that each piece is one copy with no capacity check of its own. The
    // sink writes through its own pointers: a store of text cannot change
    // them, so they need no reload from the string after every copy.
    struct TooLong {};

    // `limit` (0: none) bounds the room the string may grow to: past it,
    // TooLong is thrown.
    TextSink(std::string& out, size_t expected, size_t limit) : out_(out), limit_(limit) {
        out_.resize(std::max<size_t>(expected, 1));
        point();
    }
    void put(std::string_view bytes) {
        if (bytes.size() > static_cast<size_t>(end_ - at_)) grow(bytes.size());
        std::memcpy(at_, bytes.data(), bytes.size());
        at_ += bytes.size();
    }
    void put(char byte) {
        if (at_ == end_) grow(1);
        *at_++ = byte;
    }
    void raw(std::string_view bytes) {
        if (bytes.find(kEndMarker) != std::string_view::npos) markerInside_ = true;
        put(bytes);
    }
    void finish() { out_.resize(written()); }
    // A raw run held "</cmd>" (see MeasureSink for why no other bytes can).
    bool markerInside() const noexcept { return markerInside_; }

private:
    size_t written() const noexcept { return static_cast<size_t>(at_ - begin_); }
    void point(size_t written = 0) noexcept {
        begin_ = &out_[0];
        at_ = begin_ + written;
        end_ = begin_ + out_.size();
    }
    // Rare, and kept out of line so that every put stays small enough to inline.
    [[gnu::noinline, gnu::cold]] void grow(size_t more) {
        const size_t used = written();
        size_t room = std::max(out_.size() * 2, used + more);
        if (limit_ != 0 && room > limit_) {
            if (used + more > limit_) throw TooLong();
            room = limit_;
        }
        out_.resize(room);
        point(used);
    }

    std::string& out_;
    size_t limit_;
    char* begin_ = nullptr;
    char* at_ = nullptr;
    char* end_ = nullptr;
    bool markerInside_ = false;
};

// Every byte value once, so that a single byte can be noted as a view.
struct ByteValues {
    constexpr ByteValues() : bytes() {
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<char>(i);
    }
    char bytes[256];
};
constexpr ByteValues kByteValues;

// Counts the bytes and notes what a container's end needs, without making
// them. The writer's own bytes around a raw run never complete "</cmd>" with
// it: a comment opens "<!--" and closes "-->", an instruction "<?" and "?>",
// CDATA "<![CDATA[" and "]]>", and the DTD stands between line breaks.
class MeasureSink {
public:
    // Every view the writer gives lives through the pass (the tree's
    // strings, constants, kByteValues), so the last ones are kept as views.
    void put(std::string_view bytes) noexcept {
        if (bytes.empty()) return;
        size_ += bytes.size();
        last_[count_++ % kViews] = bytes;
    }
    void put(char byte) noexcept {
        put(std::string_view(&kByteValues.bytes[static_cast<unsigned char>(byte)], 1));
    }
    void raw(std::string_view bytes) noexcept {
        if (bytes.find(kEndMarker) != std::string_view::npos) measure_.endMarkerInside = true;
        put(bytes);
    }

    TextMeasure measure() const noexcept {
        TextMeasure measure = measure_;
        measure.size = size_;
        // The last bytes, gathered backwards from the views noted last.
        char tail[kEndMarker.size()];
        size_t wanted = sizeof tail;
        for (size_t i = 0; i < kViews && i < count_ && wanted > 0; ++i) {
            const std::string_view view = last_[(count_ - 1 - i) % kViews];
            const size_t take = std::min(wanted, view.size());
            std::memcpy(tail + wanted - take, view.data() + view.size() - take, take);
            wanted -= take;
        }
        measure.endsWithEndMarker =
            wanted == 0 && std::string_view(tail, sizeof tail) == kEndMarker;
        return measure;
    }

private:
    // Each view holds a byte at least, so this many cover the marker's length.
    static constexpr size_t kViews = 8;
    static_assert(kViews >= kEndMarker.size(), "views enough for the tail");
    size_t size_ = 0;
    std::string_view last_[kViews];
    size_t count_ = 0;
    TextMeasure measure_;
};

// Fills a buffer of a measured size; bytes past its end are refused, not written.
class BufferSink {
public:
    BufferSink(unsigned char* buffer, size_t size) noexcept : at_(buffer), left_(size) {}
    void put(std::string_view bytes) noexcept {
        if (bytes.size() > left_) {
            overflow_ = true;
            return;
        }
        std::memcpy(at_, bytes.data(), bytes.size());
        at_ += bytes.size();
        left_ -= bytes.size();
    }
    void put(char byte) noexcept {
        if (left_ == 0) {
            overflow_ = true;
            return;
        }
        *at_++ = static_cast<unsigned char>(byte);
        --left_;
    }
    void raw(std::string_view bytes) noexcept { put(bytes); }

    // Every byte of the buffer written, and none left over.
    bool filled() const noexcept { return !overflow_ && left_ == 0; }

private:
    unsigned char* at_;
    size_t left_;
    bool overflow_ = false;
};

template <class Sink>
class Writer {
public:
    Writer(Sink& out, bool pretty, bool asciiOnly, const WriterOptions& choices)
        : out_(out), formatted_(pretty), asciiOnly_(asciiOnly), choices_(choices) {}

    void declaration(const Document& document, bool withEncoding) {
        out_.put("<?xml version=\"");
        escaped(document.version().empty() ? "1.0" : document.version(), kAttributeEscapes);
        if (withEncoding) {
            out_.put("\" encoding=\"");
            escaped(document.characterEncoding().empty() ? "UTF-8" : document.characterEncoding(),
                    kAttributeEscapes);
        }
        out_.put('"');
        if (choices_.standalone == StandaloneDeclaration::AsDocument)
            out_.put(document.isStandalone() ? " standalone=\"yes\"" : " standalone=\"no\"");
        out_.put("?>");
    }

    // The DOCTYPE stands where it was read among the comments and instructions.
    void content(const Document& document) {
        document_ = &document;
        const LeafNode* dtd = document.dtd();
        size_t position = 0;
        for (const Node* child : document.children()) {
            if (dtd != nullptr && position++ == document.dtdPosition()) {
                out_.put('\n');
                out_.raw(dtd->value());
                dtd = nullptr;
            }
            out_.put('\n');
            walkSubtree(
                *child, [this](const Node& node) { enter(node); },
                [this](const Node& node) { leave(static_cast<const Element&>(node)); });
        }
        if (dtd != nullptr) {
            out_.put('\n');
            out_.raw(dtd->value());
        }
    }

private:
    void enter(const Node& node) {
        if (depth_ > 0) indent();
        if (const Element* element = node.asElement()) {
            startTag(*element);
            ++depth_;
            if (formatted_ && whitespaceIsContent(*element)) {
                formatted_ = false;  // written as it is, descendants too
                unformattedFrom_ = depth_;
            }
        } else {
            leaf(static_cast<const LeafNode&>(node));
        }
    }

    void leave(const Element& element) {
        const bool contentFormatted = formatted_;
        if (!formatted_ && depth_ == unformattedFrom_) formatted_ = true;
        --depth_;
        if (contentFormatted && element.childCount() > 0) newLine();
        const bool nestedContainerEnd =
            depth_ > 0 && std::string_view(element.qualifiedName()) == kContainerRoot;
        if (nestedContainerEnd && !choices_.containerEndOnlyAtRoot) {
            out_.raw(kEndMarker);
            return;
        }
        out_.put("</");
        out_.put(element.qualifiedName());
        if (nestedContainerEnd) out_.put(' ');
        out_.put('>');
    }

    void indent() {
        if (formatted_) newLine();
    }

    // One append of a line break and its indentation, cut from a fixed line.
    void newLine() {
        out_.put(std::string_view(kIndentLine.bytes,
                                  1 + std::min(depth_, kDeepestIndent) * kIndentWidth));
    }

    // Mixed content, xml:space="preserve" (which descendants inherit), and
    // mixed or ANY content declared in the DTD: indentation would become text.
    bool whitespaceIsContent(const Element& element) const {
        for (const Node* child : element.children()) {
            if (child->kind() == Kind::Text) return true;
        }
        for (const Node* attribute : element.attributes()) {
            if (std::string_view(*attribute->name()) == kSpaceAttribute &&
                std::string_view(static_cast<const LeafNode&>(*attribute).value()) == kPreserve)
                return true;
        }
        return document_ != nullptr && document_->declaresTextContent(element.qualifiedName());
    }

    void startTag(const Element& element) {
        out_.put('<');
        out_.put(element.qualifiedName());
        for (const Node* declaration : element.namespaces()) {
            out_.put(" xmlns");
            if (!declaration->name()->empty()) {
                out_.put(':');
                out_.put(*declaration->name());
            }
            attributeValue(static_cast<const LeafNode&>(*declaration).value());
        }
        for (const Node* attribute : element.attributes()) {
            out_.put(' ');
            out_.put(*attribute->name());
            attributeValue(static_cast<const LeafNode&>(*attribute).value());
        }
        out_.put('>');
    }

    void attributeValue(std::string_view value) {
        out_.put("=\"");
        escaped(value, kAttributeEscapes);
        out_.put('"');
    }

    void leaf(const LeafNode& node) {
        switch (node.kind()) {
        case Kind::Text:
            if (node.isCData())
                cdata(node.value());
            else
                escaped(node.value(), kTextEscapes);
            break;
        case Kind::Comment:
            out_.put("<!--");
            out_.raw(node.value());
            out_.put("-->");
            break;
        case Kind::ProcessingInstruction:
            out_.put("<?");
            out_.put(*node.name());
            if (!node.value().empty()) {
                out_.put(' ');
                out_.raw(node.value());
            }
            out_.put("?>");
            break;
        default: break;
        }
    }

    // A section is split where "]]>" would close it, inside the bytes
    // ` standalone="no"`, which appear in the declaration only, and, for a
    // container, inside "</cmd>", which would end it; adjacent sections read
    // back as one.
    void cdata(std::string_view text) {
        out_.put("<![CDATA[");
        for (size_t split = cdataSplit(text); split != std::string_view::npos;
             split = cdataSplit(text)) {
            out_.raw(text.substr(0, split));
            out_.put("]]><![CDATA[");
            text.remove_prefix(split);
        }
        out_.raw(text);
        out_.put("]]>");
    }

    size_t cdataSplit(std::string_view text) const {
        const size_t end = text.find("]]>");
        const size_t standalone = text.find(" standalone=\"no\"");
        const size_t marker =
            choices_.containerEndOnlyAtRoot ? text.find(kEndMarker) : std::string_view::npos;
        return std::min(
            {end == std::string_view::npos ? end : end + 2,
             standalone == std::string_view::npos ? standalone
                                                  : standalone + sizeof " standalone=" - 1,
             marker == std::string_view::npos ? marker : marker + kEndMarker.size() - 1});
    }

    void escaped(std::string_view text, const EscapeTable& table) {
        const bool* stops = asciiOnly_ ? table.asciiStops : table.stops;
        const size_t size = text.size();
        size_t run = 0;
        for (size_t i = 0;; ++i) {
            while (i < size && !stops[static_cast<unsigned char>(text[i])]) ++i;
            if (i == size) break;
            out_.put(text.substr(run, i - run));
            run = i + 1;
            const std::string_view replacement = table.entries[static_cast<unsigned char>(text[i])];
            if (!replacement.empty()) {
                out_.put(replacement);
                continue;
            }
            unsigned int codePoint = 0;
            const size_t length = decodeUtf8(text, i, codePoint);
            if (length == 0) {
                out_.put(text[i]);  // not UTF-8: passed on as it is
                continue;
            }
            characterReference(codePoint);
            i += length - 1;
            run = i + 1;
        }
        out_.put(text.substr(run));
    }

    void characterReference(unsigned int codePoint) {
        static const char kHex[] = "0123456789ABCDEF";
        char digits[8];
        size_t count = 0;
        do {
            digits[count++] = kHex[codePoint & 0xF];
            codePoint >>= 4;
        } while (codePoint != 0);
        out_.put("&#x");
        while (count > 0) out_.put(digits[--count]);
        out_.put(';');
    }

    Sink& out_;
    bool formatted_;
    const bool asciiOnly_;
    const WriterOptions& choices_;
    const Document* document_ = nullptr;
    size_t depth_ = 0;
    size_t unformattedFrom_ = 0;
};

bool otherEncoding(const Document& document) {
    const std::string& encoding = document.characterEncoding();
    return !encoding.empty() && !isUtf8Name(encoding);
}

// The declaration and the content, in one pass over the tree.
template <class Sink>
void write(const Document& document, unsigned long options, const WriterOptions& choices,
           Sink& sink) {
    Writer<Sink> writer(sink, (options & kPrettyPrint) != 0, otherEncoding(document), choices);
    writer.declaration(document, (options & kIncludeContentTypeDeclaration) != 0);
    writer.content(document);
}

}  // namespace

bool XMLDataWithOptions(const Document& document, unsigned long options,
                        const WriterOptions& choices, std::string& out, WriteFailure* failure,
                        TextMeasure* measure) noexcept {
    if (failure != nullptr) *failure = WriteFailure::None;
    try {
        out.clear();
        TextSink sink(out, std::max<size_t>(256, document.serializedSizeHint() + 64),
                      choices.giveUpPast);
        write(document, options, choices, sink);
        sink.finish();
        // What no character reference can carry (names, comments,
        // instructions, the DTD) is written in the declared encoding.
        if (otherEncoding(document) && !inSevenBitEncoding(document.characterEncoding(), out)) {
            if (failure != nullptr) *failure = WriteFailure::Unencodable;
            return false;
        }
        document.noteSerializedSize(out.size());
        if (measure != nullptr) {
            const std::string_view text(out);
            measure->size = text.size();
            measure->endsWithEndMarker = text.size() >= kEndMarker.size() &&
                                         text.substr(text.size() - kEndMarker.size()) == kEndMarker;
            measure->endMarkerInside = sink.markerInside();
            if (otherEncoding(document)) {
                // Converted text is looked at whole: its bytes are no longer the tree's.
                const size_t first = text.find(kEndMarker);
                measure->endMarkerInside =
                    first != std::string_view::npos && first + kEndMarker.size() != text.size();
            }
        }
        return true;
    } catch (const TextSink::TooLong&) {
        out = std::string();
        if (failure != nullptr) *failure = WriteFailure::TooLong;
        return false;
    } catch (...) {
        if (failure != nullptr) *failure = WriteFailure::NoMemory;
        return false;
    }
}

bool XMLDataWithOptions(const Document& document, unsigned long options,
                        std::string& out) noexcept {
    return XMLDataWithOptions(document, options, WriterOptions(), out, nullptr, nullptr);
}

bool measureXMLData(const Document& document, unsigned long options, const WriterOptions& choices,
                    TextMeasure& measure) noexcept {
    if (otherEncoding(document)) return false;
    MeasureSink sink;
    write(document, options, choices, sink);
    measure = sink.measure();
    document.noteSerializedSize(measure.size);
    return true;
}

bool writeXMLDataInto(const Document& document, unsigned long options, const WriterOptions& choices,
                      unsigned char* buffer, size_t size) noexcept {
    if (otherEncoding(document)) return false;
    BufferSink sink(buffer, size);
    write(document, options, choices, sink);
    return sink.filled();
}

}  // namespace engine
}  // namespace zorvik
