#include "engine/xpath_axes.h"

#include <algorithm>
#include <cstdint>

namespace zorvik {
namespace engine {
namespace xpath {

namespace {

bool visitNode(Visitor& visitor, Node* node) { return visitor.visit(XNode{node, nullptr}); }

// The next node after `node` in document order without leaving the subtree
// of `stop`; its children first unless `enter` is false.
Node* nextInOrder(Node* node, const Node* stop, bool enter) noexcept {
    if (enter && node->childCount() > 0) return node->childAtIndex(0);
    while (node != stop && node != nullptr) {
        if (Node* sibling = node->nextSibling()) return sibling;
        node = node->parent();
    }
    return nullptr;
}

Node* lastDescendant(Node* node) noexcept {
    while (node->childCount() > 0) node = node->childAtIndex(node->childCount() - 1);
    return node;
}

// The tree node an attribute or namespace node hangs on, or the node itself.
Node* anchorOf(const XNode& node) noexcept {
    if (node.isNamespace()) return node.owner;
    if (node.node->kind() == Kind::Attribute && node.node->parent() != nullptr)
        return node.node->parent();
    return node.node;
}

std::uint64_t rankOf(const XNode& node) noexcept {
    if (node.isNamespace()) {
        if (node.node == nullptr) return 1;
        std::uint64_t distance = 0;
        for (const Node* at = node.owner; at != nullptr && at != node.node->parent();
             at = at->parent())
            ++distance;
        return 2 + (distance << 12) + node.node->index();
    }
    if (node.node->kind() == Kind::Attribute && node.node->parent() != nullptr)
        return (std::uint64_t{1} << 40) + node.node->index();
    return 0;
}

size_t depthOf(const Node* node) noexcept {
    size_t depth = 0;
    for (; node->parent() != nullptr; node = node->parent()) ++depth;
    return depth;
}

bool walkDescendants(Node* top, Visitor& visitor) {
    if (top->childCount() == 0) return true;
    for (Node* node = top->childAtIndex(0); node != nullptr; node = nextInOrder(node, top, true)) {
        if (!visitNode(visitor, node)) return false;
    }
    return true;
}

// The parent as XPath sees it: an attribute's or namespace node's element,
// the tree's root above a top element outside any document.
bool parentOf(const Tree& tree, const XNode& node, XNode& parent) noexcept {
    if (tree.isRoot(node)) return false;
    if (node.isNamespace()) {
        parent = XNode{node.owner, nullptr};
        return true;
    }
    if (Node* up = node.node->parent()) {
        parent = XNode{up, nullptr};
        return true;
    }
    if (tree.virtualRoot && node.node == tree.top && node.node->kind() == Kind::Element) {
        parent = XNode{};
        return true;
    }
    return false;
}

bool walkFollowing(const Tree& tree, const XNode& context, Visitor& visitor) {
    if (tree.isRoot(context)) return true;
    // As in libxml2, an attribute's or namespace node's followers are its
    // element's: they begin after the element's descendants.
    Node* start = anchorOf(context);
    const Node* stop = tree.top;
    for (Node* node = nextInOrder(start, stop, false); node != nullptr;
         node = nextInOrder(node, stop, true)) {
        if (!visitNode(visitor, node)) return false;
    }
    return true;
}

bool walkPreceding(const Tree& tree, const XNode& context, Visitor& visitor) {
    if (tree.isRoot(context)) return true;
    Node* node = anchorOf(context);
    Node* ancestor = node->parent();
    for (;;) {
        if (Node* previous = node->previousSibling()) {
            node = lastDescendant(previous);
        } else {
            node = node->parent();
            if (node == nullptr) return true;
            if (node == ancestor) {
                ancestor = node->parent();
                continue;
            }
        }
        if (!visitNode(visitor, node)) return false;
    }
}

}  // namespace

void namespacesInScope(Element& element, NodeSet& out) {
    out.push_back(XNode{nullptr, &element});
    const size_t first = out.size();
    for (Node* at = &element; at != nullptr; at = at->parent()) {
        Element* scope = at->asElement();
        if (scope == nullptr) break;
        for (Node* declaration : scope->namespaces()) {
            const std::string& prefix = *declaration->name();
            bool shadowed = prefix == "xml";
            for (size_t i = first; i < out.size() && !shadowed; ++i)
                shadowed = *out[i].node->name() == prefix;
            if (shadowed) continue;
            out.push_back(XNode{declaration, &element});
        }
    }
}

bool walkAxis(const Tree& tree, Axis axis, const XNode& context, Visitor& visitor) {
    const bool root = tree.isRoot(context);
    Node* node = context.node;
    switch (axis) {
    case Axis::Self: return visitor.visit(context);
    case Axis::Child:
    case Axis::Descendant:
    case Axis::DescendantOrSelf: {
        if (axis == Axis::DescendantOrSelf && !visitor.visit(context)) return false;
        if (context.isNamespace()) return true;
        if (root && tree.virtualRoot) {
            if (tree.top->kind() != Kind::Element) return true;
            if (!visitNode(visitor, tree.top)) return false;
            return axis == Axis::Child || walkDescendants(tree.top, visitor);
        }
        const ParentNode* parent = node->asParent();
        if (parent == nullptr) return true;
        if (axis != Axis::Child) return walkDescendants(node, visitor);
        for (Node* child : parent->children()) {
            if (!visitNode(visitor, child)) return false;
        }
        return true;
    }
    case Axis::Parent:
    case Axis::Ancestor:
    case Axis::AncestorOrSelf: {
        if (axis == Axis::AncestorOrSelf && !visitor.visit(context)) return false;
        XNode at = context;
        XNode up;
        while (parentOf(tree, at, up)) {
            if (!visitor.visit(up)) return false;
            if (axis == Axis::Parent) return true;
            at = up;
        }
        return true;
    }
    case Axis::FollowingSibling:
    case Axis::PrecedingSibling: {
        if (root || context.isNamespace() || node->kind() == Kind::Attribute) return true;
        const bool forward = axis == Axis::FollowingSibling;
        for (Node* sibling = forward ? node->nextSibling() : node->previousSibling();
             sibling != nullptr;
             sibling = forward ? sibling->nextSibling() : sibling->previousSibling()) {
            if (!visitNode(visitor, sibling)) return false;
        }
        return true;
    }
    case Axis::Following: return walkFollowing(tree, context, visitor);
    case Axis::Preceding: return walkPreceding(tree, context, visitor);
    case Axis::Attribute: {
        if (root || context.isNamespace()) return true;
        const Element* element = node->asElement();
        if (element == nullptr) return true;
        for (Node* attribute : element->attributes()) {
            if (!visitNode(visitor, attribute)) return false;
        }
        return true;
    }
    case Axis::Namespace: {
        if (root || context.isNamespace()) return true;
        Element* element = node->asElement();
        if (element == nullptr) return true;
        NodeSet inScope;
        namespacesInScope(*element, inScope);
        for (const XNode& declaration : inScope) {
            if (!visitor.visit(declaration)) return false;
        }
        return true;
    }
    }
    return true;
}

int compareOrder(const Tree& tree, const XNode& a, const XNode& b) noexcept {
    if (a == b) return 0;
    if (tree.virtualRoot) {
        if (tree.isRoot(a)) return -1;
        if (tree.isRoot(b)) return 1;
    }
    const Node* first = anchorOf(a);
    const Node* second = anchorOf(b);
    if (first == second) {
        const std::uint64_t rankA = rankOf(a);
        const std::uint64_t rankB = rankOf(b);
        return rankA < rankB ? -1 : rankA > rankB ? 1 : 0;
    }
    size_t depthA = depthOf(first);
    size_t depthB = depthOf(second);
    const Node* upA = first;
    const Node* upB = second;
    while (depthA > depthB) {
        upA = upA->parent();
        --depthA;
    }
    while (depthB > depthA) {
        upB = upB->parent();
        --depthB;
    }
    // One anchor stands above the other: it, and what hangs on it, come first.
    if (upA == upB) return upA == first ? -1 : 1;
    while (upA->parent() != upB->parent()) {
        upA = upA->parent();
        upB = upB->parent();
    }
    if (upA->parent() == nullptr) return upA < upB ? -1 : 1;  // two trees
    return upA->index() < upB->index() ? -1 : 1;
}

void sortAndDeduplicate(const Tree& tree, NodeSet& nodes) {
    bool ordered = true;
    for (size_t i = 1; i < nodes.size() && ordered; ++i)
        ordered = compareOrder(tree, nodes[i - 1], nodes[i]) < 0;
    if (ordered) return;
    std::sort(nodes.begin(), nodes.end(),
              [&tree](const XNode& x, const XNode& y) { return compareOrder(tree, x, y) < 0; });
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
}

void appendValueOf(const Tree& tree, const XNode& node, std::string& out) {
    if (tree.virtualRoot && tree.isRoot(node)) {
        if (tree.top->kind() == Kind::Element) appendStringValue(XNode{tree.top, nullptr}, out);
        return;
    }
    appendStringValue(node, out);
}

}  // namespace xpath
}  // namespace engine
}  // namespace zorvik
