/*
 * Turns the arguments of libxml2's SAX2 callbacks into calls on a TreeBuilder, and carries what
 * the internal subset declares into the Document. The content steps keep no state of their own;
 * they convert pointers and counts and tell written blanks from other text. The doctype takes a
 * longer path: DoctypeCapture notes offsets while the prolog is read and cuts the declaration out
 * of the input, then takeDoctype stores that text or, when none was kept, a dump of the parsed
 * subset.
 */
#include "engine/streaming_build.h"

#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tree_import.h"

namespace zorvik {
namespace engine {
namespace streaming {

namespace {

const char* chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// Offset in the input of the context's next byte.
size_t inputOffset(const xmlParserCtxt& ctxt) {
    // libxml2 drops read bytes from the front of its buffer and counts them in consumed: with 4000
    // dropped and cur 25 bytes past base the offset is 4025.
    const xmlParserInput& input = *ctxt.input;
    return static_cast<size_t>(input.consumed) + static_cast<size_t>(input.cur - input.base);
}

// Element names whose declared content makes blanks content: text may stand
// beside the children (mixed, ANY), or nothing may be added (EMPTY).
std::vector<std::string> textContentElements(const xmlDtd& subset) {
    std::vector<std::string> names;
    for (const xmlNode* node = subset.children; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_DECL) continue;
        const auto* declaration = reinterpret_cast<const xmlElement*>(node);
        // A model of child elements only is passed over: p declared (#PCDATA|b)* is listed, ul
        // declared (li+) is not.
        if (declaration->etype != XML_ELEMENT_TYPE_MIXED &&
            declaration->etype != XML_ELEMENT_TYPE_ANY &&
            declaration->etype != XML_ELEMENT_TYPE_EMPTY)
            continue;
        names.push_back(qualifiedName(declaration->prefix, declaration->name));
    }
    return names;
}

// The attributes declared of type ID, by element and attribute name.
std::vector<std::pair<std::string, std::string>> idAttributes(const xmlDtd& subset) {
    std::vector<std::pair<std::string, std::string>> names;
    for (const xmlNode* node = subset.children; node != nullptr; node = node->next) {
        if (node->type != XML_ATTRIBUTE_DECL) continue;
        const auto* declaration = reinterpret_cast<const xmlAttribute*>(node);
        // An attribute key declared as ID on item gives the pair (item, key); other types, such as
        // IDREF, are skipped.
        if (declaration->atype != XML_ATTRIBUTE_ID || declaration->elem == nullptr) continue;
        names.emplace_back(chars(declaration->elem),
                           qualifiedName(declaration->prefix, declaration->name));
    }
    return names;
}

}  // namespace

bool isDeclarablePrefix(const xmlChar* prefix) noexcept {
    return prefix == nullptr || xmlValidateNCName(prefix, 0) == 0;
}

bool isWrittenBlank(const xmlParserCtxt& ctxt, const xmlChar* text, int length,
                    bool ownInput) noexcept {
    if (!ownInput) return false;
    for (int i = 0; i < length; ++i) {
        if (!IS_BLANK_CH(text[i])) return false;
    }
    const xmlParserInput* input = ctxt.input;
    if (input == nullptr || input->base == nullptr || input->cur == nullptr) return true;
    // A pointer into the input's buffer shows that the bytes were written there. Blanks from
    // elsewhere count as written unless the byte just read is ";", the end of a reference; the
    // comparison with base keeps cur[-1] inside the buffer.
    const bool fromInput = text >= input->base && text < input->end;
    return fromInput || input->cur == input->base || input->cur[-1] != ';';
}

void startElement(TreeBuilder& builder, const xmlChar* localname, const xmlChar* prefix,
                  int namespaceCount, const xmlChar** namespaces, int attributeCount,
                  int defaultedCount, const xmlChar** attributes) {
    builder.startElement(qualifiedName(prefix, localname));
    // Follows startElement because the room is reserved in the element just opened. namespaceCount
    // is an upper bound, as the loop below may skip a prefix.
    builder.expect(static_cast<size_t>(namespaceCount),
                   static_cast<size_t>(attributeCount - defaultedCount));
    for (int i = 0; i < namespaceCount; ++i) {
        const xmlChar* declaredPrefix = namespaces[2 * i];
        if (!isDeclarablePrefix(declaredPrefix)) continue;
        builder.addNamespace(declaredPrefix != nullptr ? chars(declaredPrefix) : "",
                             chars(namespaces[2 * i + 1]));
    }
    // Values defaulted from the DTD are left out, as libxml2's trees do.
    for (int i = 0; i < attributeCount - defaultedCount; ++i) {
        // Five pointers describe an attribute: local name, prefix, URI, value and value end. The
        // value is not NUL-terminated, so its length is the distance between the last two.
        // Defaulted attributes come last, so leaving them out only shortens the loop.
        const xmlChar** attribute = attributes + 5 * i;
        builder.addAttribute(
            qualifiedName(attribute[1], attribute[0]),
            std::string_view(chars(attribute[3]), size_t(attribute[4] - attribute[3])));
    }
}

void characters(TreeBuilder& builder, const xmlParserCtxt& ctxt, const xmlChar* text, int length,
                bool ownInput) {
    if (isWrittenBlank(ctxt, text, length, ownInput))
        builder.blankText(chars(text), static_cast<size_t>(length));
    else
        builder.text(chars(text), static_cast<size_t>(length), false);
}

void cdataBlock(TreeBuilder& builder, const xmlChar* text, int length, bool preserveCDATA) {
    builder.text(chars(text), static_cast<size_t>(length), preserveCDATA);
}

void comment(TreeBuilder& builder, const xmlChar* text) { builder.comment(chars(text)); }

void processingInstruction(TreeBuilder& builder, const xmlChar* target, const xmlChar* data) {
    // libxml2 passes null data for an instruction that has only a target.
    builder.processingInstruction(chars(target), data != nullptr ? chars(data) : "");
}

void DoctypeCapture::notePrologEnd(const xmlParserCtxt& ctxt) noexcept {
    // Each call moves the mark on, so the last one before the declaration stands; after
    // noteDeclaration it no longer moves.
    if (seen_ || ctxt.inputNr != 1) return;
    prologEnd_ = inputOffset(ctxt);
}

// The declaration as written (its internal subset in the order it was read,
// declarations of external entities included). Input read as it is gives it
// from its bytes; other input from libxml2's decoded (UTF-8) buffer while that
// still holds all of it, and otherwise none is kept.
void DoctypeCapture::keepText(const xmlParserCtxt& ctxt) {
    if (ctxt.inputNr != 1 || ctxt.input->buf == nullptr) return;
    const xmlParserInput& input = *ctxt.input;
    const size_t end = inputOffset(ctxt);
    std::string_view text;
    if (ctxt.input->buf->encoder == nullptr && input_ != nullptr) {
        // Without an encoder the parser's offsets are also offsets into input_. With prologEnd_
        // 22, end 60 and 50 bytes of input, stop is 50 and the view has 28 bytes.
        const size_t stop = std::min(end, inputLength_);
        text = std::string_view(reinterpret_cast<const char*>(input_) + prologEnd_,
                                stop > prologEnd_ ? stop - prologEnd_ : 0);
    } else if (prologEnd_ >= static_cast<size_t>(input.consumed) && end >= prologEnd_) {
        // The buffer starts at offset consumed: with consumed 100 and prologEnd_ 120 the text
        // starts 20 bytes in.
        const auto* from = input.base + (prologEnd_ - static_cast<size_t>(input.consumed));
        text = std::string_view(reinterpret_cast<const char*>(from), end - prologEnd_);
    }
    const size_t start = text.find("<!DOCTYPE");
    // A text that does not end in ">" is not taken for a whole declaration; text_ then stays empty
    // and takeDoctype falls back to the dump.
    if (start == std::string_view::npos || text.empty() || text.back() != '>') return;
    text.remove_prefix(start);
    text_.assign(text);
}

bool declaresElements(const xmlDtd* subset) noexcept {
    if (subset == nullptr) return false;
    for (const xmlNode* declaration = subset->children; declaration != nullptr;
         declaration = declaration->next) {
        if (declaration->type == XML_ELEMENT_DECL) return true;
    }
    return false;
}

void takeDeclaredContent(const xmlDtd* subset, Document& document) {
    if (subset == nullptr) return;
    // TreeBuilder::startElement looks these names up as an element opens, so names set later would
    // miss the elements already open.
    document.setTextContentElements(textContentElements(*subset));
    document.setIdAttributes(idAttributes(*subset));
}

void takeDoctype(const xmlDoc& parsed, const DoctypeCapture& capture, Document& document) {
    if (parsed.intSubset == nullptr) return;
    document.setDTDPosition(capture.position());
    const char* rootName = parsed.intSubset->name != nullptr ? chars(parsed.intSubset->name) : "";
    if (!capture.text().empty()) {
        document.setDTD(orThrow(LeafNode::make(Kind::DTD, rootName, capture.text())));
        return;
    }
    // Owned from here on, so the buffer is freed also when a later step throws.
    const std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buffer(xmlBufferCreate(),
                                                                    xmlBufferFree);
    if (buffer == nullptr) throw std::bad_alloc();
    const int written = xmlNodeDump(buffer.get(), const_cast<xmlDocPtr>(&parsed),
                                    reinterpret_cast<xmlNodePtr>(parsed.intSubset), 0, 0);
    if (written < 0) throw std::bad_alloc();
    std::string text;
    if (written > 0)
        text.assign(chars(xmlBufferContent(buffer.get())), static_cast<size_t>(written));
    document.setDTD(orThrow(LeafNode::make(Kind::DTD, rootName, std::move(text))));
}

}  // namespace streaming
}  // namespace engine
}  // namespace zorvik
