#include "engine/xpath.h"

#include <libxml/xmlerror.h>

#include <algorithm>
#include <utility>

#include "engine/xpath_run.h"
#include "engine/xpath_simple.h"

namespace zorvik {
namespace engine {

namespace {

// The selected nodes of ours in document order. A namespace node stands for
// the declaration it comes from, in that declaration's place (after its
// element, before the element's attributes); the implicit "xml" one has no
// node of ours.
void collect(const xpath::Tree& tree, const xpath::NodeSet& set, std::vector<Ref<Node>>& nodes) {
    std::vector<xpath::XNode> found;
    found.reserve(set.size());
    bool namespaces = false;
    for (const xpath::XNode& node : set) {
        if (node.isNamespace()) {
            if (node.node == nullptr) continue;
            found.push_back(xpath::XNode{node.node, node.node->parent()->asElement()});
            namespaces = true;
        } else if (node.node != nullptr) {  // the root above a tree outside any document has none
            found.push_back(node);
        }
    }
    if (namespaces) {
        std::stable_sort(found.begin(), found.end(),
                         [&tree](const xpath::XNode& a, const xpath::XNode& b) {
                             return xpath::compareOrder(tree, a, b) < 0;
                         });
    }
    nodes.reserve(found.size());
    for (const xpath::XNode& node : found) nodes.push_back(Ref<Node>::retain(node.node));
}

void convert(const xpath::Tree& tree, xpath::Value& result, XPathValue& value) {
    switch (result.type) {
    case xpath::Type::Boolean:
        value.kind = XPathValueKind::Boolean;
        value.boolean = result.boolean;
        break;
    case xpath::Type::Number:
        value.kind = XPathValueKind::Number;
        value.number = result.number;
        break;
    case xpath::Type::String:
        value.kind = XPathValueKind::String;
        value.string = std::move(result.string);
        break;
    case xpath::Type::Nodes:
        value.kind = XPathValueKind::NodeSet;
        collect(tree, result.nodes, value.nodes);
        break;
    }
}

// Runs one evaluation with every failure turned into an error number.
bool guardedEvaluation(Node& context, std::string_view expression,
                       const std::vector<NamespaceBinding>& bindings, XPathValue& value,
                       long& error) noexcept {
    error = 0;
    try {
        value = XPathValue();
        // The one-step expressions carry no prefix, so bindings change nothing there.
        if (answerSimpleStep(context, expression, value.nodes)) return true;
        const xpath::Tree tree = xpath::treeOf(context);
        xpath::Value result;
        if (!xpath::run(context, expression, bindings, tree, result, error)) return false;
        convert(tree, result, value);
        return true;
    } catch (...) {
        value.nodes.clear();
        value.string.clear();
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
        case XPathValueKind::Boolean: out = value.boolean ? "true" : "false"; return true;
        case XPathValueKind::String: out = value.string; return true;
        case XPathValueKind::Number: out = xpath::numberToString(value.number); return true;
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
