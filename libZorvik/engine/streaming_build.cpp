#include "zv_engine/streaming_build.h"

#include <libxml/parserInternals.h>

#include <string>
#include <vector>

#include "zv_engine/tree_import.h"

namespace zorvik {
namespace engine {
namespace streaming {

namespace {

const char* chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

bool isBlank(const xmlChar* text, int length) {
    for (int i = 0; i < length; ++i) {
        if (!IS_BLANK_CH(text[i])) return false;
    }
    return true;
}

bool isPlainText(const Node* node) { return node->kind() == Kind::Text && !node->isCData(); }

// libxml2's rule for blanks its own trees drop (it cannot apply it without
// a tree): kept under xml:space="preserve", as the only content of an
// element, and beside text (mixed content); dropped between elements.
bool dropsBlank(const xmlParserCtxt& ctxt, const ParentNode& parent) {
    if (ctxt.space != nullptr && *ctxt.space == 1) return false;
    if (parent.kind() != Kind::Element) return false;
    // libxml2 hands text over in pieces at a carriage return: the text may
    // go on after the line break, and then the blanks before it are content.
    const xmlChar* next = ctxt.input->cur;
    while (IS_BLANK_CH(*next)) ++next;
    if (next[0] != '<') return false;
    const NodeSpan children = parent.children();
    if (children.empty()) return !(next[0] == '<' && next[1] == '/');
    return !isPlainText(children.back()) && !isPlainText(children.front());
}

}  // namespace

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
            std::string(chars(attribute[3]), static_cast<size_t>(attribute[4] - attribute[3])));
    }
}

void characters(TreeBuilder& builder, const xmlParserCtxt& ctxt, const xmlChar* text, int length) {
    if (isBlank(text, length) && dropsBlank(ctxt, builder.current())) return;
    builder.text(chars(text), static_cast<size_t>(length), false);
}

void cdataBlock(TreeBuilder& builder, const xmlChar* text, int length, bool preserveCDATA) {
    builder.text(chars(text), static_cast<size_t>(length), preserveCDATA);
}

void comment(TreeBuilder& builder, const xmlChar* text) { builder.comment(chars(text)); }

void processingInstruction(TreeBuilder& builder, const xmlChar* target, const xmlChar* data) {
    builder.processingInstruction(chars(target), data != nullptr ? chars(data) : "");
}

}  // namespace streaming
}  // namespace engine
}  // namespace zorvik
