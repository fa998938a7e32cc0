#include "zv_engine/xml_writer.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string_view>

#include "zv_engine/tree_walk.h"

namespace zorvik {
namespace engine {

namespace {

constexpr size_t kIndentWidth = 4;
// Deeper levels indent no further, so that the text of a deep tree grows
// with its size rather than with the square of its depth.
constexpr size_t kDeepestIndent = 64;

// Replacements, byte by byte. '"' is escaped in text too, so the bytes of a
// standalone flag (` standalone="no"`) are never written outside the declaration.
struct EscapeTable {
    constexpr EscapeTable(bool attribute) : entries() {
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
    }
    std::string_view entries[256];
};

constexpr std::string_view kEndMarker = "</cmd>";

constexpr EscapeTable kTextEscapes(false);
constexpr EscapeTable kAttributeEscapes(true);

bool isUtf8Name(const std::string& encoding) {
    if (encoding.size() != 5 && encoding.size() != 4) return false;
    std::string lower;
    for (char c : encoding) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "utf-8" || lower == "utf8";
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

class Writer {
public:
    Writer(std::string& out, bool pretty, bool asciiOnly, const WriterOptions& choices)
        : out_(out), formatted_(pretty), asciiOnly_(asciiOnly), choices_(choices) {}

    void declaration(const Document& document, bool withEncoding) {
        out_ += "<?xml version=\"";
        escaped(document.version().empty() ? "1.0" : document.version(), kAttributeEscapes);
        if (withEncoding) {
            out_ += "\" encoding=\"";
            escaped(document.characterEncoding().empty() ? "UTF-8" : document.characterEncoding(),
                    kAttributeEscapes);
        }
        out_ += '"';
        if (choices_.standalone == StandaloneDeclaration::AsDocument)
            out_ += document.isStandalone() ? " standalone=\"yes\"" : " standalone=\"no\"";
        out_ += "?>";
    }

    // The DOCTYPE stands where it was read among the comments and instructions.
    void content(const Document& document) {
        document_ = &document;
        const LeafNode* dtd = document.dtd();
        size_t position = 0;
        for (const Node* child : document.children()) {
            if (dtd != nullptr && position++ == document.dtdPosition()) {
                out_.append(1, '\n').append(dtd->value());
                dtd = nullptr;
            }
            out_ += '\n';
            walkSubtree(
                *child, [this](const Node& node) { enter(node); },
                [this](const Node& node) { leave(static_cast<const Element&>(node)); });
        }
        if (dtd != nullptr) out_.append(1, '\n').append(dtd->value());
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
        out_.append("</").append(element.qualifiedName());
        if (choices_.containerEndOnlyAtRoot && depth_ > 0 && element.qualifiedName() == "cmd")
            out_ += ' ';
        out_ += '>';
    }

    void indent() {
        if (formatted_) newLine();
    }

    // One append of a line break and its indentation, cut from a fixed line.
    void newLine() {
        static const std::string kLine = '\n' + std::string(kDeepestIndent * kIndentWidth, ' ');
        out_.append(kLine, 0, 1 + std::min(depth_, kDeepestIndent) * kIndentWidth);
    }

    // Mixed content, xml:space="preserve" (which descendants inherit), and
    // mixed or ANY content declared in the DTD: indentation would become text.
    bool whitespaceIsContent(const Element& element) const {
        for (const Node* child : element.children()) {
            if (child->kind() == Kind::Text) return true;
        }
        for (const Node* attribute : element.attributes()) {
            if (*attribute->name() == "xml:space" &&
                static_cast<const LeafNode&>(*attribute).value() == "preserve")
                return true;
        }
        return document_ != nullptr && document_->declaresTextContent(element.qualifiedName());
    }

    void startTag(const Element& element) {
        out_.append(1, '<').append(element.qualifiedName());
        for (const Node* declaration : element.namespaces()) {
            out_ += " xmlns";
            if (!declaration->name()->empty()) out_.append(1, ':').append(*declaration->name());
            attributeValue(static_cast<const LeafNode&>(*declaration).value());
        }
        for (const Node* attribute : element.attributes()) {
            out_.append(1, ' ').append(*attribute->name());
            attributeValue(static_cast<const LeafNode&>(*attribute).value());
        }
        out_ += '>';
    }

    void attributeValue(const std::string& value) {
        out_ += "=\"";
        escaped(value, kAttributeEscapes);
        out_ += '"';
    }

    void leaf(const LeafNode& node) {
        switch (node.kind()) {
        case Kind::Text:
            if (node.isCData())
                cdata(node.value());
            else
                escaped(node.value(), kTextEscapes);
            break;
        case Kind::Comment: out_.append("<!--").append(node.value()).append("-->"); break;
        case Kind::ProcessingInstruction:
            out_.append("<?").append(*node.name());
            if (!node.value().empty()) out_.append(1, ' ').append(node.value());
            out_ += "?>";
            break;
        default: break;
        }
    }

    // A section is split where "]]>" would close it, inside the bytes
    // ` standalone="no"`, which appear in the declaration only, and, for a
    // container, inside "</cmd>", which would end it; adjacent sections read
    // back as one.
    void cdata(std::string_view text) {
        out_ += "<![CDATA[";
        for (size_t split = cdataSplit(text); split != std::string_view::npos;
             split = cdataSplit(text)) {
            out_.append(text.substr(0, split)).append("]]><![CDATA[");
            text.remove_prefix(split);
        }
        out_.append(text).append("]]>");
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
        size_t run = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            const std::string_view replacement = table.entries[byte];
            if (replacement.empty() && (byte < 0x80 || !asciiOnly_)) continue;
            out_.append(text.substr(run, i - run));
            run = i + 1;
            if (!replacement.empty()) {
                out_.append(replacement);
                continue;
            }
            unsigned int codePoint = 0;
            const size_t length = decodeUtf8(text, i, codePoint);
            if (length == 0) {
                out_ += text[i];  // not UTF-8: passed on as it is
                continue;
            }
            characterReference(codePoint);
            i += length - 1;
            run = i + 1;
        }
        out_.append(text.substr(run));
    }

    void characterReference(unsigned int codePoint) {
        static const char kHex[] = "0123456789ABCDEF";
        char digits[8];
        size_t count = 0;
        do {
            digits[count++] = kHex[codePoint & 0xF];
            codePoint >>= 4;
        } while (codePoint != 0);
        out_ += "&#x";
        while (count > 0) out_ += digits[--count];
        out_ += ';';
    }

    std::string& out_;
    bool formatted_;
    const bool asciiOnly_;
    const WriterOptions& choices_;
    const Document* document_ = nullptr;
    size_t depth_ = 0;
    size_t unformattedFrom_ = 0;
};

}  // namespace

bool XMLDataWithOptions(const Document& document, unsigned long options,
                        const WriterOptions& choices, std::string& out,
                        WriteFailure* failure) noexcept {
    if (failure != nullptr) *failure = WriteFailure::None;
    try {
        out.clear();
        out.reserve(std::max<size_t>(4096, document.serializedSizeHint() + 64));
        const std::string& encoding = document.characterEncoding();
        const bool otherEncoding = !encoding.empty() && !isUtf8Name(encoding);
        Writer writer(out, (options & kPrettyPrint) != 0, otherEncoding, choices);
        writer.declaration(document, (options & kIncludeContentTypeDeclaration) != 0);
        writer.content(document);
        // What no character reference can carry (names, comments,
        // instructions, the DTD) is written in the declared encoding.
        if (otherEncoding && !inSevenBitEncoding(encoding, out)) {
            if (failure != nullptr) *failure = WriteFailure::Unencodable;
            return false;
        }
        document.noteSerializedSize(out.size());
        return true;
    } catch (...) {
        if (failure != nullptr) *failure = WriteFailure::NoMemory;
        return false;
    }
}

bool XMLDataWithOptions(const Document& document, unsigned long options,
                        std::string& out) noexcept {
    return XMLDataWithOptions(document, options, WriterOptions(), out, nullptr);
}

}  // namespace engine
}  // namespace zorvik
