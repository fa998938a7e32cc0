/*
 * Walks the XPath axes directly over the engine's own nodes, compares nodes in document order, and
 * sorts node sets. walkAxis hands each node it meets to a Visitor; a false from visit ends the
 * walk at once and comes back as the walk's own result, while true means the axis ran out. A
 * namespace node carries the element it was asked for as its owner, and an XNode with neither node
 * nor owner is the root set above a top element that has no document. Ancestor, preceding and
 * preceding-sibling walks run nearest first, so their results need sortAndDeduplicate to stand in
 * document order.
 */
#include "engine/xpath_axes.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zorvik {
namespace engine {
namespace xpath {

namespace {

bool visitNode(Visitor& visitor, Node* node) { return visitor.visit(XNode{node, nullptr}); }

// The next node after `node` in document order without leaving the subtree
// of `stop`; its children first unless `enter` is false.
Node* nextInOrder(Node* node, const Node* stop, bool enter) noexcept {
    if (enter && node->childCount() > 0) return node->childAtIndex(0);
    // Climbs until an ancestor has a next sibling. Reaching `stop` ends the walk before its
    // siblings are looked at, which keeps the walk inside the subtree.
    while (node != stop && node != nullptr) {
        if (Node* sibling = node->nextSibling()) return sibling;
        node = node->parent();
    }
    return nullptr;
}

// The node itself when it has no children.
Node* lastDescendant(Node* node) noexcept {
    while (node->childCount() > 0) node = node->childAtIndex(node->childCount() - 1);
    return node;
}

// The tree node an attribute or namespace node hangs on, or the node itself.
Node* anchorOf(const XNode& node) noexcept {
    // The namespace case comes first because the implicit "xml" namespace has a null `node`. The
    // owner may lie far below the element that holds the declaration.
    if (node.isNamespace()) return node.owner;
    if (node.node->kind() == Kind::Attribute && node.node->parent() != nullptr)
        return node.node->parent();
    return node.node;
}

// Orders the nodes that share an anchor: the anchor itself 0, the implicit "xml" namespace 1,
// declared namespaces from 2 with the nearest scope first, then attributes from 2^40. A
// declaration with index 3 found two levels above the owner gets 2 + (2 << 12) + 3 = 8197.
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

// Visits the subtree in document order without `top` itself.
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
    // A namespace node's parent is the element it was asked for, even when an ancestor declares
    // it.
    if (node.isNamespace()) {
        parent = XNode{node.owner, nullptr};
        return true;
    }
    if (Node* up = node.node->parent()) {
        parent = XNode{up, nullptr};
        return true;
    }
    // Only a top element has the virtual root above it; any other kind of top node has no parent
    // at all.
    if (tree.virtualRoot && node.node == tree.top && node.node->kind() == Kind::Element) {
        parent = XNode{};
        return true;
    }
    return false;
}

bool walkFollowing(const Tree& tree, const XNode& context, Visitor& visitor) {
    // The virtual root has no node behind it, so it must leave before anchorOf reads one.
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

// Goes backwards through document order and leaves out the ancestors. For r holding a(b, c) and d,
// starting at d, it visits c, b, a and then stops at r.
bool walkPreceding(const Tree& tree, const XNode& context, Visitor& visitor) {
    if (tree.isRoot(context)) return true;
    Node* node = anchorOf(context);
    // The next ancestor of the context that the climb will reach. Any other parent climbed to is
    // the top of a preceding subtree whose descendants were already visited, so it is visited in
    // its turn.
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

// Appends the namespace nodes of `element`, the implicit "xml" one first, each owned by `element`
// wherever it is declared.
void namespacesInScope(Element& element, NodeSet& out) {
    out.push_back(XNode{nullptr, &element});
    // The search for shadowed prefixes begins here: past whatever `out` held before, and past the
    // "xml" entry, whose null node has no name to read.
    const size_t first = out.size();
    for (Node* at = &element; at != nullptr; at = at->parent()) {
        Element* scope = at->asElement();
        if (scope == nullptr) break;
        for (Node* declaration : scope->namespaces()) {
            const std::string& prefix = *declaration->name();
            // A declaration of "xml" is passed over because its node is already in the set. For
            // other prefixes the climb goes outwards, so the nearest declaration is met first and
            // hides those further up.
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
        // The virtual root has a null node, so this must come before `node` is used. Its one child
        // is the top element; a top node of another kind gives it none.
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
        // Parent is the first step of the ancestor walk, and the walk ends where parentOf finds
        // nothing above.
        while (parentOf(tree, at, up)) {
            if (!visitor.visit(up)) return false;
            if (axis == Axis::Parent) return true;
            at = up;
        }
        return true;
    }
    case Axis::FollowingSibling:
    case Axis::PrecedingSibling: {
        // Attributes and namespace nodes have no siblings in XPath, whatever the tree's own links
        // say.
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

// Negative when `a` comes first, positive when `b` does, 0 for the same node. Attributes and
// namespace nodes are placed by their element and, on the same element, by rankOf.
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
    // The pairs a walk in document order meets (siblings, a node and its
    // first child, the last descendant of a subtree and what follows it)
    // are told apart without a walk to the top.
    const Node* parentA = first->parent();
    const Node* parentB = second->parent();
    // Children of one parent compare by index; the next two lines settle a parent and its child,
    // the parent first.
    if (parentA != nullptr && parentA == parentB) return first->index() < second->index() ? -1 : 1;
    if (parentB == first) return -1;
    if (parentA == second) return 1;
    if (parentB != nullptr) {
        // Climbs from `a` to the child of `b`'s parent. If a is the last descendant of x and b is
        // x's next sibling, the climb ends at x and the indexes of x and b decide. When `b`'s
        // parent is not above `a`, the loop runs out and the general way below takes over.
        for (const Node* up = first; up->parent() != nullptr; up = up->parent()) {
            if (up->parent() != parentB) continue;
            if (up == second) return 1;  // b stands above a
            return up->index() < second->index() ? -1 : 1;
        }
    }
    size_t depthA = depthOf(first);
    size_t depthB = depthOf(second);
    const Node* upA = first;
    const Node* upB = second;
    // Brings both sides to the same depth, so that the climb in step further down meets the common
    // parent at the same moment.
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
    // Nodes of separate trees have no document order; the addresses of their tops keep each tree's
    // nodes together.
    if (upA->parent() == nullptr) return upA < upB ? -1 : 1;  // two trees
    return upA->index() < upB->index() ? -1 : 1;
}

// Afterwards the set is in document order with each node once.
void sortAndDeduplicate(const Tree& tree, NodeSet& nodes) {
    // Both flags ask for strict order, so a set that keeps either one holds no duplicates and can
    // return without the unique step. An empty or single-node set counts as ordered. A reverse
    // axis typically gives the reversed case, which costs one reversal instead of a sort.
    bool ordered = true;
    bool reversed = true;
    for (size_t i = 1; i < nodes.size() && (ordered || reversed); ++i) {
        const int order = compareOrder(tree, nodes[i - 1], nodes[i]);
        ordered = ordered && order < 0;
        reversed = reversed && order > 0;
    }
    if (ordered) return;
    if (reversed) {
        std::reverse(nodes.begin(), nodes.end());
        return;
    }
    auto before = [&tree](const XNode& x, const XNode& y) { return compareOrder(tree, x, y) < 0; };
    if (nodes.size() <= 32) {
        std::sort(nodes.begin(), nodes.end(), before);
    } else {
        // Many nodes: one walk over the tree numbers them, for comparisons that
        // cost no walk up a deep tree each.
        std::unordered_map<const Node*, size_t> place;
        for (const XNode& node : nodes) {
            // The virtual root is left out, as it has no anchor; every other node is entered under
            // its anchor, since the walk below meets children but no attributes or namespace
            // nodes.
            if (node.node != nullptr || node.isNamespace()) place.emplace(anchorOf(node), 0);
        }
        // Numbers start at 1 because the virtual root's key uses 0 and must sort before everything
        // in the tree.
        size_t number = 1;
        for (Node* at = tree.top; at != nullptr; at = nextInOrder(at, tree.top, true)) {
            auto found = place.find(at);
            if (found != place.end()) found->second = number;
            ++number;
        }
        // Place in the walk first, rank on the anchor second: an element numbered 5 has key (5,
        // 0), its attribute of index 0 has (5, 2^40), and its first child (6, 0) follows both.
        auto key = [&](const XNode& node) {
            if (node.node == nullptr && !node.isNamespace())
                return std::make_pair(size_t{0}, std::uint64_t{0});
            return std::make_pair(place[anchorOf(node)], rankOf(node));
        };
        // Keys are made once per node, so the sort compares plain numbers without looking anything
        // up.
        std::vector<std::pair<std::pair<size_t, std::uint64_t>, XNode>> keyed;
        keyed.reserve(nodes.size());
        for (const XNode& node : nodes) keyed.emplace_back(key(node), node);
        std::sort(keyed.begin(), keyed.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i) nodes[i] = keyed[i].second;
    }
    // Sorting has brought equal nodes next to each other, which std::unique relies on.
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
}

// Appends to `out` without clearing it. The virtual root takes the string-value of its top
// element, or adds nothing when the top is of another kind.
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
