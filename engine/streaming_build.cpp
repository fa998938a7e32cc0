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

bool isPlainText(const Node* node) { return node->kind() == Kind::Text && !node->isCData(); }

// libxml2's rule for blanks its own trees drop (it cannot apply it without
// a tree): kept under xml:space="preserve", as the only content of an
// element, and beside text (mixed content); dropped between elements.
bool dropsBlank(const BlankContext& context, const ParentNode& parent) {
    if (context.preserve || parent.kind() != Kind::Element || !context.beforeMarkup) return false;
    const NodeSpan children = parent.children();
    if (children.empty()) return !context.beforeEndTag;
    return !isPlainText(children.back()) && !isPlainText(children.front());
}

// Offset in the input of the context's next byte.
size_t inputOffset(const xmlParserCtxt& ctxt) {
    const xmlParserInput& input = *ctxt.input;
    return static_cast<size_t>(input.consumed) + static_cast<size_t>(input.cur - input.base);
}

// Element names whose declared content holds text: mixed or ANY.
std::vector<std::string> textContentElements(const xmlDtd& subset) {
    std::vector<std::string> names;
    for (const xmlNode* node = subset.children; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_DECL) continue;
        const auto* declaration = reinterpret_cast<const xmlElement*>(node);
        if (declaration->etype != XML_ELEMENT_TYPE_MIXED &&
            declaration->etype != XML_ELEMENT_TYPE_ANY)
            continue;
        names.push_back(qualifiedName(declaration->prefix, declaration->name));
    }
    return names;
}

}  // namespace

bool isBlank(const xmlChar* text, int length) noexcept {
    for (int i = 0; i < length; ++i) {
        if (!IS_BLANK_CH(text[i])) return false;
    }
    return true;
}

BlankContext blankContextOf(const xmlParserCtxt& ctxt) noexcept {
    BlankContext context;
    context.preserve = ctxt.space != nullptr && *ctxt.space == 1;
    // libxml2 hands text over in pieces at a carriage return: the text may
    // go on after the line break, and then the blanks before it are content.
    const xmlChar* next = ctxt.input->cur;
    while (IS_BLANK_CH(*next)) ++next;
    context.beforeMarkup = next[0] == '<';
    context.beforeEndTag = context.beforeMarkup && next[1] == '/';
    return context;
}

void startElement(TreeBuilder& builder, const xmlChar* localname, const xmlChar* prefix,
                  int namespaceCount, const xmlChar** namespaces, int attributeCount,
                  int defaultedCount, const xmlChar** attributes) {
    builder.startElement(qualifiedName(prefix, localname));
    builder.expect(static_cast<size_t>(namespaceCount),
                   static_cast<size_t>(attributeCount - defaultedCount));
    for (int i = 0; i < namespaceCount; ++i) {
        const xmlChar* declaredPrefix = namespaces[2 * i];
        builder.addNamespace(declaredPrefix != nullptr ? chars(declaredPrefix) : "",
                             chars(namespaces[2 * i + 1]));
    }
    // Values defaulted from the DTD are left out, as libxml2's trees do.
    for (int i = 0; i < attributeCount - defaultedCount; ++i) {
        const xmlChar** attribute = attributes + 5 * i;
        builder.addAttribute(
            qualifiedName(attribute[1], attribute[0]),
            std::string_view(chars(attribute[3]), size_t(attribute[4] - attribute[3])));
    }
}

void characters(TreeBuilder& builder, const xmlParserCtxt& ctxt, const xmlChar* text, int length) {
    if (isBlank(text, length) && !builder.gathersPlainText() &&
        dropsBlank(blankContextOf(ctxt), builder.current()))
        return;
    builder.text(chars(text), static_cast<size_t>(length), false);
}

void characters(TreeBuilder& builder, const BlankContext& context, const char* text,
                size_t length, bool blank) {
    if (blank && !builder.gathersPlainText() && dropsBlank(context, builder.current())) return;
    builder.text(text, length, false);
}

void cdataBlock(TreeBuilder& builder, const xmlChar* text, int length, bool preserveCDATA) {
    builder.text(chars(text), static_cast<size_t>(length), preserveCDATA);
}

void comment(TreeBuilder& builder, const xmlChar* text) { builder.comment(chars(text)); }

void processingInstruction(TreeBuilder& builder, const xmlChar* target, const xmlChar* data) {
    builder.processingInstruction(chars(target), data != nullptr ? chars(data) : "");
}

void DoctypeCapture::notePrologEnd(const xmlParserCtxt& ctxt) noexcept {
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
        const size_t stop = std::min(end, inputLength_);
        text = std::string_view(reinterpret_cast<const char*>(input_) + prologEnd_,
                                stop > prologEnd_ ? stop - prologEnd_ : 0);
    } else if (prologEnd_ >= static_cast<size_t>(input.consumed) && end >= prologEnd_) {
        const auto* from = input.base + (prologEnd_ - static_cast<size_t>(input.consumed));
        text = std::string_view(reinterpret_cast<const char*>(from), end - prologEnd_);
    }
    const size_t start = text.find("<!DOCTYPE");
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

void takeDoctype(const xmlDoc& parsed, const DoctypeCapture& capture, Document& document) {
    if (parsed.intSubset == nullptr) return;
    document.setDTDPosition(capture.position());
    document.setTextContentElements(textContentElements(*parsed.intSubset));
    const char* rootName = parsed.intSubset->name != nullptr ? chars(parsed.intSubset->name) : "";
    if (!capture.text().empty()) {
        document.setDTD(orThrow(LeafNode::make(Kind::DTD, rootName, capture.text())));
        return;
    }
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
