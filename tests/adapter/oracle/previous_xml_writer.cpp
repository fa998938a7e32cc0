// The writer as it was before the declaration's standalone flag and the
// container's end marker became write-time options, when the adapter wrote
// ` standalone="no"` and cut it out again. Kept only as the oracle of the
// comparison test: the current writer must give the same bytes.
#include "previous_xml_writer.h"

#include "engine/xml_writer.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "engine/tree_walk.h"

namespace previous {

using namespace zorvik::engine;

namespace {

constexpr size_t kIndentWidth = 4;
// Deeper levels indent no further, so that the text of a deep tree grows
// with its size rather than with the square of its depth.
constexpr size_t kDeepestIndent = 64;

// Replacements, byte by byte; '"' is escaped in text too, so the bytes
// ` standalone="no"` that serialization removes can only ever be the
// declaration's.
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

constexpr EscapeTable kTextEscapes(false);
constexpr EscapeTable kAttributeEscapes(true);

bool isUtf8Name(const std::string& encoding) {
    if (encoding.size() != 5 && encoding.size() != 4) return false;
    std::string lower;
    for (char c : encoding) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "utf-8" || lower == "utf8";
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
    Writer(std::string& out, bool pretty, bool asciiOnly)
        : out_(out), formatted_(pretty), asciiOnly_(asciiOnly) {}

    void declaration(const Document& document, bool withEncoding) {
        out_ += "<?xml version=\"";
        escaped(document.version().empty() ? "1.0" : document.version(), kAttributeEscapes);
        if (withEncoding) {
            out_ += "\" encoding=\"";
            escaped(document.characterEncoding().empty() ? "UTF-8" : document.characterEncoding(),
                    kAttributeEscapes);
        }
        out_ += document.isStandalone() ? "\" standalone=\"yes\"?>" : "\" standalone=\"no\"?>";
        if (const LeafNode* dtd = document.dtd()) out_.append(1, '\n').append(dtd->value());
    }

    void content(const Document& document) {
        for (const Node* child : document.children()) {
            out_ += '\n';
            walkSubtree(
                *child, [this](const Node& node) { enter(node); },
                [this](const Node& node) { leave(static_cast<const Element&>(node)); });
        }
    }

private:
    void enter(const Node& node) {
        if (depth_ > 0) indent();
        if (const Element* element = node.asElement()) {
            startTag(*element);
            ++depth_;
            if (formatted_ && holdsText(*element)) {
                formatted_ = false;  // mixed content is written as it is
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
        // A container ends at the first "</cmd>": only the root may write it.
        if (depth_ > 0 && element.qualifiedName() == "cmd") out_ += ' ';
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

    static bool holdsText(const Element& element) {
        for (const Node* child : element.children()) {
            if (child->kind() == Kind::Text) return true;
        }
        return false;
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

    void attributeValue(std::string_view value) {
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

    // A section is split where "]]>" would close it, and inside the bytes
    // ` standalone="no"`, which serialization removes; adjacent sections read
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

    static size_t cdataSplit(std::string_view text) {
        const size_t end = text.find("]]>");
        const size_t standalone = text.find(" standalone=\"no\"");
        return std::min(end == std::string_view::npos ? end : end + 2,
                        standalone == std::string_view::npos
                            ? standalone
                            : standalone + sizeof " standalone=" - 1);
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
    size_t depth_ = 0;
    size_t unformattedFrom_ = 0;
};

}  // namespace

bool writerBytes(const Document& document, unsigned long options, std::string& out) noexcept {
    try {
        out.clear();
        const std::string& encoding = document.characterEncoding();
        Writer writer(out, (options & kPrettyPrint) != 0,
                      !encoding.empty() && !isUtf8Name(encoding));
        writer.declaration(document, (options & kIncludeContentTypeDeclaration) != 0);
        writer.content(document);
        return true;
    } catch (...) {
        return false;
    }
}

// What the adapter made of it: ` standalone="no"` cut out of the declaration.
bool adapterBytes(const Document& document, std::string& out) noexcept {
    static const std::string kStandaloneNo = " standalone=\"no\"";
    if (!writerBytes(document, kPrettyPrint | kIncludeContentTypeDeclaration, out)) return false;
    try {
        const size_t declarationEnd = std::min(out.find("?>"), out.size());
        std::string declaration = out.substr(0, declarationEnd);
        for (size_t at = declaration.find(kStandaloneNo); at != std::string::npos;
             at = declaration.find(kStandaloneNo, at))
            declaration.erase(at, kStandaloneNo.size());
        out.replace(0, declarationEnd, declaration);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace previous
