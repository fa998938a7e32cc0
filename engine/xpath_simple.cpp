#include "engine/xpath_simple.h"

namespace zorvik {
namespace engine {

namespace {

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// An ASCII NCName; other names are left to libxml2, which knows every
// character class.
bool isSimpleName(std::string_view text) {
    if (text.empty() || !isNameStart(text[0])) return false;
    for (char c : text) {
        if (!isNameStart(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
    }
    return true;
}

void add(std::vector<Ref<Node>>& nodes, Node* node) { nodes.push_back(Ref<Node>::retain(node)); }

// An unprefixed element is in the default namespace in scope; an unprefixed
// name test selects only elements in no namespace.
// No default namespace in scope and an empty one are alike here.
bool inNoNamespace(const Element& element, std::string_view inheritedDefault) {
    for (const Node* declaration : element.namespaces()) {
        if (declaration->name()->empty())
            return static_cast<const LeafNode*>(declaration)->value().empty();
    }
    return inheritedDefault.empty();
}

void childElements(Node& context, std::string_view name, std::vector<Ref<Node>>& nodes) {
    const Element* contextElement = context.asElement();
    const std::string_view inheritedDefault =
        contextElement != nullptr ? contextElement->namespaceURIForPrefix("").value_or("") : "";
    for (size_t i = 0; i < context.childCount(); ++i) {
        Element* child = context.childAtIndex(i)->asElement();
        if (child == nullptr) continue;
        if (name == "*" ||
            (child->qualifiedName() == name && inNoNamespace(*child, inheritedDefault)))
            add(nodes, child);
    }
}

void attributes(Node& context, std::string_view name, std::vector<Ref<Node>>& nodes) {
    const Element* element = context.asElement();
    if (element == nullptr) return;
    for (Node* attribute : element->attributes()) {
        if (name == "*" || *attribute->name() == name) add(nodes, attribute);
    }
}

}  // namespace

bool answerSimpleStep(Node& context, std::string_view expression, std::vector<Ref<Node>>& nodes) {
    if (expression == ".") {
        add(nodes, &context);
    } else if (expression == "..") {
        if (Node* parent = context.parent()) add(nodes, parent);
    } else if (expression == "*" || isSimpleName(expression)) {
        childElements(context, expression, nodes);
    } else if (expression.size() > 1 && expression[0] == '@' &&
               (expression == "@*" || isSimpleName(expression.substr(1)))) {
        attributes(context, expression.substr(1), nodes);
    } else {
        return false;
    }
    return true;
}

}  // namespace engine
}  // namespace zorvik
