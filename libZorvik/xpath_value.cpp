/*
 * Chooses the context node for an expression, has it evaluated through the shared XPath selection
 * code, and turns the value into text plus a numeric kind. A given element takes precedence over
 * the document, which then serves only to check that the element belongs to it.
 */
#include "libZorvik/xpath_value.h"

#include "common_api.h"
#include "engine/node.h"
#include "engine/xpath.h"
#include "libZorvik/xpath_selection.h"

namespace zorvik {
namespace adapter {
namespace {

// A node without a parent is its own top.
const engine::Node* topOf(const engine::Node* node) {
    while (node->parent() != nullptr) node = node->parent();
    return node;
}

}  // namespace

unsigned int evaluateXPathText(CZorvik_DomDoc* document, CZorvik_DomNode* element,
                               const char* pXPath, XPathText& out) {
    engine::Node* context = nullptr;
    XPathContext kind = XPathContext::Node;
    if (element != nullptr) {
        context = element->m_pXMLNode;
        if (context == nullptr) {
            ZV_LOG('e', 0, "m_pXMLNode is NULL.");
            return zorvik::kFailed;
        }
        // Compared only when a document with a loaded tree is given too; an element passed alone
        // is accepted from any tree.
        if (document != nullptr && document->m_pXMLdata != nullptr &&
            topOf(context) != document->m_pXMLdata) {
            ZV_LOG('e', 0, "the element is not in the document. document[0x%p] element[0x%p]",
                   static_cast<void*>(document), static_cast<void*>(element));
            return zorvik::kBadParameter;
        }
    } else {
        // With no element, `document` must not be null, as it is read here without a test.
        if (document->m_pXMLdata == nullptr) {
            ZV_LOG('e', 0, "m_pXMLdata is NULL.");
            return zorvik::kFailed;
        }
        context = document->m_pXMLdata;
        kind = XPathContext::Document;
    }
    engine::XPathValue value;
    const unsigned int evaluated = evaluateXpathValue(*context, kind, pXPath, value);
    if (evaluated != zorvik::kOk) return evaluated;
    if (!engine::xpathStringOf(value, out.text)) {
        ZV_LOG('e', 0, "create instance failed.");
        return zorvik::kFailed;
    }
    // Set after the text has been made, so a failure leaves the earlier kind in place. The number
    // is the engine enum's own value, so reordering that enum changes what callers receive.
    out.kind = static_cast<unsigned int>(value.kind);
    return zorvik::kOk;
}

}  // namespace adapter
}  // namespace zorvik
