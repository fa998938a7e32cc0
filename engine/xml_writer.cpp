#include "engine/xml_writer.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/readable_text.h"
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

// What the escaping loop does at a byte.
constexpr unsigned char kPass = 0;
constexpr unsigned char kReplace = 1;    // by its entry
constexpr unsigned char kRefuse = 2;     // a control character XML cannot carry
constexpr unsigned char kLead = 3;       // may begin a surrogate, U+FFFE or U+FFFF
constexpr unsigned char kReference = 4;  // beyond ASCII, in a text of character references

// Replacements, byte by byte. '"' is escaped in text too, so the bytes of a
// standalone flag (` standalone="no"`) are never written outside the declaration.
struct EscapeTable {
    constexpr EscapeTable(bool attribute) : entries(), actions(), asciiActions() {
        for (size_t byte = 0; byte < 0x20; ++byte) {
            if (byte != '\t' && byte != '\n' && byte != '\r')
                actions[byte] = asciiActions[byte] = kRefuse;  // as the rule will say
        }
        actions[0xED] = actions[0xEF] = kLead;
        for (size_t high = 0x80; high < 0x100; ++high) asciiActions[high] = kReference;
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
        actions[static_cast<unsigned char>(byte)] = kReplace;
        asciiActions[static_cast<unsigned char>(byte)] = kReplace;
    }
    std::string_view entries[256];
    // For UTF-8 text, and for a text in character references beyond ASCII.
    unsigned char actions[256];
    unsigned char asciiActions[256];
};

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

enum class Encoded { Faithfully, Unfaithfully, UnknownEncoding };

// The text in the declared encoding, when that gives 7-bit bytes without NUL
// that read back as the text: ASCII as ASCII, and for ISO-2022-JP the rest
// too. Unfaithfully for an encoding that writes ASCII otherwise (UTF-16) or
// lacks a character of the text in 7-bit bytes; an encoding libxml2 does not
// know is one no parse of the text would take either.
Encoded inSevenBitEncoding(const std::string& encoding, std::string& text) {
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str());
    if (handler == nullptr) return Encoded::UnknownEncoding;
    std::string encoded;
    std::string decoded;
    const bool faithful = convert(handler, true, text, encoded) && isAscii(encoded) &&
                          encoded.find('\0') == std::string::npos &&
                          convert(handler, false, encoded, decoded) && decoded == text;
    xmlCharEncCloseFunc(handler);
    if (faithful) text.swap(encoded);
    return faithful ? Encoded::Faithfully : Encoded::Unfaithfully;
}

// Where the end tag `tag` ("</name>") first stands in text, or npos. Most
// '<' in text begin no end tag, and are passed over on their next byte.
size_t findEndTag(std::string_view text, std::string_view tag) noexcept {
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (text.size() - at < tag.size()) break;
        if (text[at + 1] == '/' && text.compare(at, tag.size(), tag) == 0) return at;
    }
    return std::string_view::npos;
}

// Where a serialization goes. put() takes bytes made by the writer; raw()
// takes bytes written as the tree holds them (comments, instructions, the
// DTD), the only ones that can spell the guarded end tag besides the end
// tags the writer makes (CDATA is split inside it).
class TextSink {
public:
    // The string is sized up front and cut to what was written at the end,
    // so that each piece is one copy with no capacity check of its own. The
    // sink writes through its own pointers: a store of text cannot change
    // them, so they need no reload from the string after every copy.
    // `limit` (0: none) bounds the room the string may grow to: past it, the
    // text is given up and nothing more is written.
    TextSink(std::string& out, size_t expected, size_t limit, std::string_view guardedEndTag)
        : out_(out), limit_(limit), guardedEndTag_(guardedEndTag) {
        out_.resize(std::max<size_t>(limit != 0 ? std::min(expected, limit) : expected, 1));
        point();
    }
    void put(std::string_view bytes) {
        if (bytes.size() > static_cast<size_t>(end_ - at_) && !grow(bytes.size())) return;
        std::memcpy(at_, bytes.data(), bytes.size());
        at_ += bytes.size();
    }
    void put(char byte) {
        if (at_ == end_ && !grow(1)) return;
        *at_++ = byte;
    }
    void raw(std::string_view bytes) {
        if (!guardedEndTag_.empty() && findEndTag(bytes, guardedEndTag_) != std::string_view::npos)
            guardedInside_ = true;
        put(bytes);
    }
    void finish() { out_.resize(gaveUp_ ? 0 : written()); }
    // The text outgrew the limit.
    bool gaveUp() const noexcept { return gaveUp_; }
    // A raw run held the guarded end tag (see MeasureSink for why no other bytes can).
    bool guardedInside() const noexcept { return guardedInside_; }

private:
    size_t written() const noexcept { return static_cast<size_t>(at_ - begin_); }
    void point(size_t written = 0) noexcept {
        begin_ = &out_[0];
        at_ = begin_ + written;
        end_ = begin_ + out_.size();
    }
    // Rare, and kept out of line so that every put stays small enough to
    // inline. False when the text is given up: once past the limit, every
    // later put that needs room comes here and is dropped.
    [[gnu::noinline, gnu::cold]] bool grow(size_t more) {
        if (gaveUp_) return false;
        const size_t used = written();
        size_t room = std::max(out_.size() * 2, used + more);
        if (limit_ != 0 && room > limit_) {
            if (used + more > limit_) {
                gaveUp_ = true;
                return false;
            }
            room = limit_;
        }
        out_.resize(room);
        point(used);
        return true;
    }

    std::string& out_;
    size_t limit_;
    std::string_view guardedEndTag_;
    char* begin_ = nullptr;
    char* at_ = nullptr;
    char* end_ = nullptr;
    bool gaveUp_ = false;
    bool guardedInside_ = false;
};

// Every byte value once, so that a single byte can be noted as a view.
struct ByteValues {
    constexpr ByteValues() : bytes() {
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<char>(i);
    }
    char bytes[256];
};
constexpr ByteValues kByteValues;

// Counts the bytes and notes what the guarded end tag needs, without making
// them. The writer's own bytes around a raw run never complete the tag with
// it: a comment opens "<!--" and closes "-->", an instruction "<?" and "?>",
// CDATA "<![CDATA[" and "]]>", and the DTD stands between line breaks.
class MeasureSink {
public:
    explicit MeasureSink(std::string_view guardedEndTag) noexcept : guardedEndTag_(guardedEndTag) {}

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
        if (!guardedEndTag_.empty() && findEndTag(bytes, guardedEndTag_) != std::string_view::npos)
            measure_.guardedEndTagInside = true;
        put(bytes);
    }
    bool gaveUp() const noexcept { return false; }

    TextMeasure measure() const noexcept {
        TextMeasure measure = measure_;
        measure.size = size_;
        measure.endsWithGuardedEndTag = !guardedEndTag_.empty() && endsWith(guardedEndTag_);
        return measure;
    }

private:
    // The last bytes, compared backwards through the views noted last. An
    // end tag is three views ("</", the name, '>'), so those kept cover it.
    bool endsWith(std::string_view tail) const noexcept {
        size_t wanted = tail.size();
        for (size_t i = 0; i < kViews && i < count_ && wanted > 0; ++i) {
            const std::string_view view = last_[(count_ - 1 - i) % kViews];
            const size_t take = std::min(wanted, view.size());
            if (view.substr(view.size() - take) != tail.substr(wanted - take, take)) return false;
            wanted -= take;
        }
        return wanted == 0;
    }

    static constexpr size_t kViews = 8;
    std::string_view guardedEndTag_;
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
    bool gaveUp() const noexcept { return overflow_; }

    // Every byte of the buffer written, and none left over.
    bool filled() const noexcept { return !overflow_ && left_ == 0; }

private:
    unsigned char* at_;
    size_t left_;
    bool overflow_ = false;
};

// The first thing met that would not read back.
struct Fault {
    Unreadable what = Unreadable::None;
    unsigned int codePoint = 0;
};

Unreadable unreadableFor(unsigned int codePoint) {
    return codePoint == kNotUtf8 ? Unreadable::NotUtf8 : Unreadable::Character;
}

bool isReservedTarget(std::string_view target) {
    return target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
           (target[2] | 0x20) == 'l';
}

template <class Sink>
class Writer {
public:
    Writer(Sink& out, bool asciiOnly, const WriterOptions& options, std::string_view guardedEndTag)
        : out_(out),
          formatted_(options.prettyPrint),
          asciiOnly_(asciiOnly),
          options_(options),
          guardedEndTag_(guardedEndTag) {}

    void declaration(const Document& document) {
        const std::string_view version =
            document.version().empty() ? std::string_view("1.0") : document.version();
        if (!document.version().empty() && !isXmlVersion(document.version()))
            refuse(Unreadable::Version);
        out_.put("<?xml version=\"");
        escaped(version, kAttributeEscapes);
        if (options_.declareEncoding) {
            const std::string& encoding = document.characterEncoding();
            if (!encoding.empty() && !isEncodingName(encoding)) refuse(Unreadable::Encoding);
            out_.put("\" encoding=\"");
            escaped(encoding.empty() ? std::string_view("UTF-8") : encoding, kAttributeEscapes);
        }
        out_.put('"');
        if (options_.standalone == StandaloneDeclaration::AsDocument)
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
                dtdText(*dtd);
                dtd = nullptr;
            }
            out_.put('\n');
            walkSubtree(
                *child, [this](const Node& node) { enter(node); },
                [this](const Node& node) { leave(static_cast<const Element&>(node)); });
        }
        if (dtd != nullptr) dtdText(*dtd);
    }

    const Fault& fault() const noexcept { return fault_; }

private:
    // Once the text is given up or cannot be read back, the rest of the
    // walk writes nothing.
    bool stopped() const noexcept { return fault_.what != Unreadable::None || out_.gaveUp(); }

    void refuse(Unreadable what, unsigned int codePoint = 0) noexcept {
        if (fault_.what == Unreadable::None) fault_ = {what, codePoint};
    }

    void name(std::string_view text) {
        if (!isXmlName(text)) refuse(Unreadable::Name);
        out_.put(text);
    }

    // Bytes written as the tree holds them.
    void asIs(std::string_view text) {
        unsigned int codePoint = 0;
        if (!carriesAsIs(text, codePoint)) refuse(unreadableFor(codePoint), codePoint);
        out_.raw(text);
    }

    void dtdText(const LeafNode& dtd) {
        out_.put('\n');
        asIs(dtd.value());
    }

    void enter(const Node& node) {
        if (stopped()) return;
        if (depth_ > 0) indent();
        if (const Element* element = node.asElement()) {
            startTag(*element);
            ++depth_;
            noteSpace(*element);
            const Content content = contentOf(*element);
            if (content.blanksWouldGo) referenceFirst_ = content.firstText;
            if (formatted_ && (content.text || whitespaceIsContent(*element))) {
                formatted_ = false;  // written as it is, descendants too
                unformattedFrom_ = depth_;
            }
        } else {
            leaf(static_cast<const LeafNode&>(node));
        }
    }

    // What the loader makes of an element's text: its blanks are taken for
    // indentation, and dropped, where they are all the text it holds, it has
    // other children beside them, xml:space="preserve" is not in force and
    // its declaration does not make them content.
    struct Content {
        bool text = false;                // it has a text child
        bool blanksWouldGo = false;       // and the loader would drop them
        const Node* firstText = nullptr;  // the first text child that is not empty
    };

    Content contentOf(const Element& element) const {
        Content content;
        bool blanksOnly = true;
        bool markup = false;
        for (const Node* child : element.children()) {
            if (child->kind() != Kind::Text) {
                markup = true;
                continue;
            }
            content.text = true;
            const auto& text = static_cast<const LeafNode&>(*child);
            if (text.isCData() || !isBlankText(text.value())) blanksOnly = false;
            if (content.firstText == nullptr && !text.value().empty()) content.firstText = child;
        }
        content.blanksWouldGo =
            content.text && blanksOnly && markup && content.firstText != nullptr &&
            !preserveInForce() &&
            !(document_ != nullptr && document_->declaresTextContent(element.qualifiedName()));
        return content;
    }

    static std::string_view blankReference(char blank) {
        switch (blank) {
        case '\t': return "&#9;";
        case '\n': return "&#10;";
        case '\r': return "&#13;";
        default: return "&#32;";
        }
    }

    static bool isBlankText(std::string_view text) {
        return std::all_of(text.begin(), text.end(),
                           [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    }

    // xml:space as the element's own attribute or its nearest ancestor's sets it.
    void noteSpace(const Element& element) {
        for (const Node* attribute : element.attributes()) {
            if (std::string_view(*attribute->name()) != kSpaceAttribute) continue;
            const std::string_view value(static_cast<const LeafNode&>(*attribute).value());
            if (value == kPreserve || value == "default")
                spaces_.push_back({depth_, value == kPreserve});
        }
    }
    bool preserveInForce() const noexcept { return !spaces_.empty() && spaces_.back().preserve; }

    // After a fault or past the bound its bytes are dropped anyway.
    void leave(const Element& element) {
        while (!spaces_.empty() && spaces_.back().depth == depth_) spaces_.pop_back();
        const bool contentFormatted = formatted_;
        if (!formatted_ && depth_ == unformattedFrom_) formatted_ = true;
        --depth_;
        if (contentFormatted && element.childCount() > 0) newLine();
        out_.put("</");
        out_.put(element.qualifiedName());
        if (depth_ > 0 && !options_.guardedName.empty() &&
            std::string_view(element.qualifiedName()) == options_.guardedName)
            out_.put(' ');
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

    // xml:space="preserve" (which descendants inherit), and mixed, ANY or
    // EMPTY content declared in the DTD: indentation would become text, or
    // stand where none may.
    bool whitespaceIsContent(const Element& element) const {
        for (const Node* attribute : element.attributes()) {
            if (std::string_view(*attribute->name()) == kSpaceAttribute &&
                std::string_view(static_cast<const LeafNode&>(*attribute).value()) == kPreserve)
                return true;
        }
        return document_ != nullptr && document_->declaresTextContent(element.qualifiedName());
    }

    void startTag(const Element& element) {
        out_.put('<');
        name(element.qualifiedName());
        for (const Node* declaration : element.namespaces()) {
            out_.put(" xmlns");
            const std::string& prefix = *declaration->name();
            if (!prefix.empty()) {
                // A prefix with a colon would read back as no declaration.
                if (prefix.find(':') != std::string::npos) refuse(Unreadable::Name);
                out_.put(':');
                name(prefix);
            }
            attributeValue(static_cast<const LeafNode&>(*declaration).value());
        }
        for (const Node* attribute : element.attributes()) {
            out_.put(' ');
            name(*attribute->name());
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
            if (node.isCData()) {
                cdata(node.value());
            } else if (&node == referenceFirst_) {
                // Blanks the loader would drop as indentation: the first as
                // a character reference, which it takes for content.
                out_.put(blankReference(node.value()[0]));
                escaped(std::string_view(node.value()).substr(1), kTextEscapes);
            } else {
                escaped(node.value(), kTextEscapes);
            }
            break;
        case Kind::Comment: {
            const std::string_view text = node.value();
            if (text.find("--") != std::string_view::npos || (!text.empty() && text.back() == '-'))
                refuse(Unreadable::Comment);
            out_.put("<!--");
            asIs(text);
            out_.put("-->");
            break;
        }
        case Kind::ProcessingInstruction:
            if (isReservedTarget(*node.name()) || node.value().find("?>") != std::string::npos)
                refuse(Unreadable::Instruction);
            out_.put("<?");
            name(*node.name());
            if (!node.value().empty()) {
                out_.put(' ');
                asIs(node.value());
            }
            out_.put("?>");
            break;
        default: break;
        }
    }

    // A section is split where "]]>" would close it, inside the bytes
    // ` standalone="no"`, which appear in the declaration only, and inside
    // the guarded end tag, which only the root's end may spell; adjacent
    // sections read back as one. No piece then holds the guarded end tag:
    // they need not be searched again as raw bytes.
    void cdata(std::string_view text) {
        unsigned int codePoint = 0;
        if (!carriesAsIs(text, codePoint)) refuse(unreadableFor(codePoint), codePoint);
        out_.put("<![CDATA[");
        for (size_t split = cdataSplit(text); split != std::string_view::npos;
             split = cdataSplit(text)) {
            out_.put(text.substr(0, split));
            out_.put("]]><![CDATA[");
            text.remove_prefix(split);
        }
        out_.put(text);
        out_.put("]]>");
    }

    size_t cdataSplit(std::string_view text) const {
        const size_t end = text.find("]]>");
        const size_t standalone = text.find(" standalone=\"no\"");
        const size_t guarded =
            guardedEndTag_.empty() ? std::string_view::npos : findEndTag(text, guardedEndTag_);
        return std::min(
            {end == std::string_view::npos ? end : end + 2,
             standalone == std::string_view::npos ? standalone
                                                  : standalone + sizeof " standalone=" - 1,
             guarded == std::string_view::npos ? guarded : guarded + guardedEndTag_.size() - 1});
    }

    void escaped(std::string_view text, const EscapeTable& table) {
        const unsigned char* actions = asciiOnly_ ? table.asciiActions : table.actions;
        const size_t size = text.size();
        size_t run = 0;
        for (size_t i = 0;; ++i) {
            while (i < size && actions[static_cast<unsigned char>(text[i])] == kPass) ++i;
            if (i == size) break;
            const unsigned char action = actions[static_cast<unsigned char>(text[i])];
            unsigned int codePoint = 0;
            if (action == kLead) {  // mostly a character like any other, left in the run
                if (!carriedAt(text, i, codePoint)) refuse(unreadableFor(codePoint), codePoint);
                continue;
            }
            out_.put(text.substr(run, i - run));
            run = i + 1;
            if (action == kReplace) {
                out_.put(table.entries[static_cast<unsigned char>(text[i])]);
                continue;
            }
            if (action == kRefuse) {
                if (!isXmlChar(static_cast<unsigned char>(text[i])))
                    refuse(Unreadable::Character, static_cast<unsigned char>(text[i]));
                continue;
            }
            const size_t length = decodeUtf8(text, i, codePoint);
            if (length == 0) {
                refuse(Unreadable::NotUtf8, kNotUtf8);
                continue;
            }
            if (!isXmlChar(codePoint)) refuse(Unreadable::Character, codePoint);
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
    const WriterOptions& options_;
    const std::string_view guardedEndTag_;
    const Document* document_ = nullptr;
    size_t depth_ = 0;
    size_t unformattedFrom_ = 0;
    Fault fault_;
    const Node* referenceFirst_ = nullptr;
    // The xml:space attributes in force, innermost last, by the depth inside their element.
    struct Space {
        size_t depth;
        bool preserve;
    };
    std::vector<Space> spaces_;
};

bool otherEncoding(const Document& document) {
    const std::string& encoding = document.characterEncoding();
    return !encoding.empty() && !isUtf8Name(encoding);
}

// "</name>" of the guarded name, or empty.
std::string endTagOf(std::string_view name) {
    if (name.empty()) return std::string();
    std::string tag;
    tag.reserve(name.size() + 3);
    tag.append("</").append(name).append(">");
    return tag;
}

// The declaration and the content, in one pass over the tree; the first
// thing met that would not read back.
template <class Sink>
Fault write(const Document& document, const WriterOptions& options, std::string_view guardedEndTag,
            Sink& sink) {
    Writer<Sink> writer(sink, otherEncoding(document), options, guardedEndTag);
    writer.declaration(document);
    writer.content(document);
    return writer.fault();
}

bool refused(const Fault& fault, WriteReport* report) noexcept {
    if (fault.what == Unreadable::None) return false;
    if (report != nullptr) {
        report->failure = WriteFailure::Unreadable;
        report->unreadable = fault.what;
        report->codePoint = fault.codePoint;
    }
    return true;
}

void fail(WriteReport* report, WriteFailure failure) noexcept {
    if (report != nullptr) report->failure = failure;
}

}  // namespace

bool XMLDataWithOptions(const Document& document, const WriterOptions& options, std::string& out,
                        WriteReport* report) noexcept {
    if (report != nullptr) *report = WriteReport();
    try {
        out.clear();
        const std::string guardedEndTag = endTagOf(options.guardedName);
        const size_t expected =
            options.expectedSize != 0 ? options.expectedSize : document.sourceSize();
        TextSink sink(out, std::max<size_t>(256, expected + 64), options.sizeBound, guardedEndTag);
        const Fault fault = write(document, options, guardedEndTag, sink);
        sink.finish();
        if (refused(fault, report)) {
            out = std::string();
            return false;
        }
        if (sink.gaveUp()) {
            out = std::string();
            fail(report, WriteFailure::TooLong);
            return false;
        }
        // What no character reference can carry (names, comments,
        // instructions, the DTD) is written in the declared encoding.
        if (otherEncoding(document)) {
            const Encoded encoded = inSevenBitEncoding(document.characterEncoding(), out);
            if (encoded != Encoded::Faithfully) {
                out = std::string();
                if (encoded == Encoded::UnknownEncoding)
                    refused({Unreadable::Encoding, 0}, report);
                else
                    fail(report, WriteFailure::Unencodable);
                return false;
            }
        }
        if (report != nullptr) {
            const std::string_view text(out);
            TextMeasure& measure = report->measure;
            measure.size = text.size();
            if (!guardedEndTag.empty()) {
                const std::string_view tag(guardedEndTag);
                measure.endsWithGuardedEndTag =
                    text.size() >= tag.size() && text.substr(text.size() - tag.size()) == tag;
                measure.guardedEndTagInside = sink.guardedInside();
                if (otherEncoding(document)) {
                    // Converted text is looked at whole: its bytes are no longer the tree's.
                    const size_t first = text.find(tag);
                    measure.guardedEndTagInside =
                        first != std::string_view::npos && first + tag.size() != text.size();
                }
            }
        }
        return true;
    } catch (...) {
        out = std::string();
        fail(report, WriteFailure::NoMemory);
        return false;
    }
}

bool measureXMLData(const Document& document, const WriterOptions& options,
                    WriteReport& report) noexcept {
    report = WriteReport();
    if (otherEncoding(document)) {
        report.failure = WriteFailure::NotMeasurable;
        return false;
    }
    try {
        const std::string guardedEndTag = endTagOf(options.guardedName);
        MeasureSink sink(guardedEndTag);
        if (refused(write(document, options, guardedEndTag, sink), &report)) return false;
        report.measure = sink.measure();
        return true;
    } catch (...) {
        report.failure = WriteFailure::NoMemory;
        return false;
    }
}

bool writeXMLDataInto(const Document& document, const WriterOptions& options, unsigned char* buffer,
                      size_t size) noexcept {
    if (otherEncoding(document)) return false;
    try {
        const std::string guardedEndTag = endTagOf(options.guardedName);
        BufferSink sink(buffer, size);
        return write(document, options, guardedEndTag, sink).what == Unreadable::None &&
               sink.filled();
    } catch (...) {
        return false;
    }
}

}  // namespace engine
}  // namespace zorvik
