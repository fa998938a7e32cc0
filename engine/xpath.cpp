#include "engine/xpath.h"

#include <libxml/hash.h>
#include <libxml/xmlerror.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <string>

#include "xml_setup/libxml2_setup.h"
#include "engine/xpath_simple.h"
#include "engine/xpath_view.h"

namespace zorvik {
namespace engine {

namespace {

const xmlChar* xml(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

void recordError(void* data, xmlErrorPtr error) {
    long& first = *static_cast<long*>(data);
    if (first == 0) first = error->code;
}

// libxml2 reports an unknown function on stderr before it fails; resolving
// every name here turns an unknown one into an ordinary error.
void unknownFunction(xmlXPathParserContextPtr parser, int) {
    xmlXPathErr(parser, XPATH_UNKNOWN_FUNC_ERROR);
}

xmlXPathFunction lookupFunction(void* data, const xmlChar* name, const xmlChar* uri) {
    auto* context = static_cast<xmlXPathContextPtr>(data);
    void* known = xmlHashLookup2(context->funcHash, name, uri);
    return known != nullptr ? reinterpret_cast<xmlXPathFunction>(known) : unknownFunction;
}

// The element whose declarations are in scope at the context node; for the
// document node, those of its root element.
const Element* scopeOf(const Node& context) {
    if (const Document* document = context.asDocument()) return document->rootElement();
    for (const Node* node = &context; node != nullptr; node = node->parent()) {
        if (const Element* element = node->asElement()) return element;
    }
    return nullptr;
}

void registerNamespaces(xmlXPathContextPtr context, const Node& node,
                        const std::vector<NamespaceBinding>& bindings) {
    xmlXPathRegisteredNsCleanup(context);
    // The caller's bindings first: a prefix already registered keeps its URI.
    for (const NamespaceBinding& binding : bindings) {
        if (xmlXPathNsLookup(context, xml(binding.prefix)) == nullptr)
            xmlXPathRegisterNs(context, xml(binding.prefix), xml(binding.uri));
    }
    for (const Node* scope = scopeOf(node); scope != nullptr; scope = scope->parent()) {
        const Element* element = scope->asElement();
        if (element == nullptr) break;
        for (const Node* declaration : element->namespaces()) {
            const std::string& prefix = *declaration->name();
            // The nearest declaration of a prefix wins.
            if (prefix.empty() || xmlXPathNsLookup(context, xml(prefix)) != nullptr) continue;
            xmlXPathRegisterNs(context, xml(prefix),
                               reinterpret_cast<const xmlChar*>(
                                   static_cast<const LeafNode*>(declaration)->valueCString()));
        }
    }
}

bool isNameChar(unsigned char c, bool first) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80) return true;
    return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
}

// libxml2 prints to stderr when a function or variable name carries an
// unbound prefix; such an expression is refused before it gets there. Every
// "prefix:" outside string literals counts (an axis is followed by "::").
bool usesUnboundPrefix(xmlXPathContextPtr context, const std::string& expression) {
    const size_t size = expression.size();
    for (size_t i = 0; i < size;) {
        const auto c = static_cast<unsigned char>(expression[i]);
        if (c == '"' || c == '\'') {
            const size_t close = expression.find(static_cast<char>(c), i + 1);
            if (close == std::string::npos) return false;  // libxml2 refuses it itself
            i = close + 1;
        } else if (isNameChar(c, true) && (i == 0 || expression[i - 1] != ':')) {
            size_t end = i + 1;
            while (end < size && isNameChar(static_cast<unsigned char>(expression[end]), false))
                ++end;
            if (end + 1 < size && expression[end] == ':' && expression[end + 1] != ':' &&
                xmlXPathNsLookup(context, xml(expression.substr(i, end - i))) == nullptr)
                return true;
            i = end;
        } else {
            ++i;
        }
    }
    return false;
}

// Errors reach `error` (the first one counts), unknown functions fail.
void configure(xmlXPathContextPtr context, long& error) {
    context->error = recordError;
    context->userData = &error;
    xmlXPathRegisterFuncLookup(context, lookupFunction, context);
    xmlResetError(&context->lastError);
}

// Maps a namespace node of the result to the declaration of ours it copies.
Node* declarationFor(const xmlNs& ns) {
    const auto* owner = reinterpret_cast<const xmlNode*>(ns.next);
    if (owner == nullptr || owner->type != XML_ELEMENT_NODE || owner->_private == nullptr)
        return nullptr;
    const std::string prefix = ns.prefix != nullptr ? reinterpret_cast<const char*>(ns.prefix) : "";
    for (Node* node = static_cast<Node*>(owner->_private); node != nullptr; node = node->parent()) {
        const Element* element = node->asElement();
        if (element == nullptr) break;
        for (Node* declaration : element->namespaces()) {
            if (*declaration->name() == prefix) return declaration;
        }
    }
    return nullptr;  // the implicit "xml" namespace has no node of ours
}

// The selected nodes of ours in document order. libxml2's own order puts a
// text, comment or PI node before the descendants of a preceding sibling
// element, so the view's places decide.
void collect(xmlNodeSetPtr set, const XPathView& view, std::vector<Ref<Node>>& nodes) {
    if (set == nullptr) return;
    std::vector<std::pair<size_t, Node*>> found;
    found.reserve(static_cast<size_t>(set->nodeNr));
    for (int i = 0; i < set->nodeNr; ++i) {
        xmlNodePtr selected = set->nodeTab[i];
        Node* node = selected->type == XML_NAMESPACE_DECL
                         ? declarationFor(*reinterpret_cast<xmlNsPtr>(selected))
                         : static_cast<Node*>(selected->_private);
        if (node != nullptr) found.emplace_back(view.orderOf(*selected, *node), node);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    nodes.reserve(found.size());
    for (const auto& entry : found) nodes.push_back(Ref<Node>::retain(entry.second));
}

struct XmlText {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

struct XPathObject {
    void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};

// The view to evaluate in: a document keeps its own while it fits (no edit
// since it was built) and has it rebuilt in place after an edit; a tree
// outside any document gets one for this evaluation only.
XPathView* viewFor(Node& context, std::unique_ptr<XPathView>& temporary) {
    Node* top = &context;
    while (top->parent() != nullptr) top = top->parent();
    Document* document = top->asDocument();
    if (document == nullptr) {
        temporary.reset(XPathView::build(*top));
        return temporary.get();
    }
    XPathView* view = document->view();
    if (view != nullptr && !view->fits() && !view->rebuild()) {
        document->setView(nullptr);
        return nullptr;
    }
    if (view == nullptr) document->setView(XPathView::build(*document));
    return document->view();
}

bool evaluate(Node& context, const std::string& expression,
              const std::vector<NamespaceBinding>& bindings, XPathValue& value, long& error) {
    std::unique_ptr<XPathView> temporary;
    XPathView* view = viewFor(context, temporary);
    if (view == nullptr) {
        error = XML_ERR_NO_MEMORY;
        return false;
    }
    xmlXPathContextPtr xpath = view->context();
    configure(xpath, error);
    xpath->node = view->viewOf(context);
    registerNamespaces(xpath, context, bindings);
    if (usesUnboundPrefix(xpath, expression)) {
        error = XML_XPATH_UNDEF_PREFIX_ERROR;
        return false;
    }
    std::unique_ptr<xmlXPathObject, XPathObject> result(xmlXPathEval(xml(expression), xpath));
    if (result == nullptr || error != 0) {
        if (error == 0)
            error = xpath->lastError.code != 0 ? xpath->lastError.code : XML_XPATH_EXPR_ERROR;
        return false;
    }
    switch (result->type) {
        case XPATH_BOOLEAN:
            value.kind = XPathValueKind::Boolean;
            value.boolean = result->boolval != 0;
            break;
        case XPATH_NUMBER:
            value.kind = XPathValueKind::Number;
            value.number = result->floatval;
            break;
        case XPATH_STRING:
            value.kind = XPathValueKind::String;
            if (result->stringval != nullptr)
                value.string = reinterpret_cast<const char*>(result->stringval);
            break;
        default:
            value.kind = XPathValueKind::NodeSet;
            if (result->type == XPATH_NODESET) collect(result->nodesetval, *view, value.nodes);
            break;
    }
    return true;
}

// Runs one evaluation with libxml2 set up and every failure turned into an
// error number.
bool guardedEvaluation(Node& context, std::string_view expression,
                       const std::vector<NamespaceBinding>& bindings, XPathValue& value,
                       long& error) noexcept {
    error = 0;
    value = XPathValue();
    try {
        // The one-step expressions carry no prefix, so bindings change nothing there.
        if (answerSimpleStep(context, expression, value.nodes)) return true;
        initializeLibxml2();
        const QuietGenericErrors quiet;  // a failed allocation in the view is reported there
        const MemoryFailureWatch memory;
        const bool evaluated = evaluate(context, std::string(expression), bindings, value, error);
        if (!memory.ranOut()) return evaluated;
        value = XPathValue();
        error = XML_ERR_NO_MEMORY;
        return false;
    } catch (...) {
        value = XPathValue();
        error = XML_ERR_NO_MEMORY;
        return false;
    }
}

}  // namespace

bool evaluateXPath(Node& context, std::string_view expression,
                   const std::vector<NamespaceBinding>& bindings, XPathValue& value,
                   long& error) noexcept {
    return guardedEvaluation(context, expression, bindings, value, error);
}

bool nodesForXPath(Node& context, std::string_view expression,
                   const std::vector<NamespaceBinding>& bindings, std::vector<Ref<Node>>& nodes,
                   long& error) noexcept {
    nodes.clear();
    XPathValue value;
    if (!guardedEvaluation(context, expression, bindings, value, error)) return false;
    nodes = std::move(value.nodes);  // an expression of another type selects none
    return true;
}

bool nodesForXPath(Node& context, std::string_view expression, std::vector<Ref<Node>>& nodes,
                   long& error) noexcept {
    static const std::vector<NamespaceBinding> kNone;
    return nodesForXPath(context, expression, kNone, nodes, error);
}

bool xpathStringOf(const XPathValue& value, std::string& out) noexcept {
    try {
        switch (value.kind) {
            case XPathValueKind::Boolean:
                out = value.boolean ? "true" : "false";
                return true;
            case XPathValueKind::String:
                out = value.string;
                return true;
            case XPathValueKind::Number: {
                initializeLibxml2();
                std::unique_ptr<xmlChar, XmlText> text(xmlXPathCastNumberToString(value.number));
                if (text == nullptr) return false;
                out = reinterpret_cast<const char*>(text.get());
                return true;
            }
            case XPathValueKind::NodeSet:
                out.clear();
                return value.nodes.empty() || value.nodes.front()->stringValue(out);
        }
    } catch (...) {
    }
    return false;
}

}  // namespace engine
}  // namespace zorvik
