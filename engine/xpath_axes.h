// The thirteen axes of XPath on our tree, in the order each axis gives its
// nodes (reverse document order for the reverse axes), and document order
// itself for node-sets.
#ifndef ZORVIK_ENGINE_XPATH_AXES_H
#define ZORVIK_ENGINE_XPATH_AXES_H

#include <cstddef>

#include "engine/xpath_value.h"

namespace zorvik {
namespace engine {
namespace xpath {

enum class Axis {
    Ancestor,
    AncestorOrSelf,
    Attribute,
    Child,
    Descendant,
    DescendantOrSelf,
    Following,
    FollowingSibling,
    Namespace,
    Parent,
    Preceding,
    PrecedingSibling,
    Self,
};

inline bool isReverse(Axis axis) noexcept {
    return axis == Axis::Ancestor || axis == Axis::AncestorOrSelf || axis == Axis::Preceding ||
           axis == Axis::PrecedingSibling;
}

// The tree an evaluation runs in. A tree outside any document gets a root
// above its top element, as a document would be: the XNode with both
// members null.
struct Tree {
    Node* top = nullptr;  // the document, or the topmost node of a tree without one
    bool virtualRoot = false;

    bool isRoot(const XNode& node) const noexcept {
        return virtualRoot ? node.node == nullptr && node.owner == nullptr
                           : node.node == top && node.owner == nullptr;
    }
    XNode root() const noexcept { return virtualRoot ? XNode{} : XNode{top, nullptr}; }
};

// A visitor that returns false stops the walk; so does the walk then.
class Visitor {
public:
    virtual bool visit(const XNode& node) = 0;

protected:
    ~Visitor() = default;
};

// Every node on `axis` from `context`, in the axis's order. False when the
// visitor stopped it.
bool walkAxis(const Tree& tree, Axis axis, const XNode& context, Visitor& visitor);

// The namespace nodes of an element: "xml" first, then each prefix declared
// in scope, nearest declaration first; as in libxml2, a default namespace
// undone with xmlns="" has one too. Throws std::bad_alloc.
void namespacesInScope(Element& element, NodeSet& out);

// Negative, zero or positive as a stands before, is, or stands after b in
// document order.
int compareOrder(const Tree& tree, const XNode& a, const XNode& b) noexcept;
// Sorts into document order and drops duplicates, unless already so.
void sortAndDeduplicate(const Tree& tree, NodeSet& nodes);

// The string-value of a node, the tree's own root included; throws std::bad_alloc.
void appendValueOf(const Tree& tree, const XNode& node, std::string& out);

}  // namespace xpath
}  // namespace engine
}  // namespace zorvik

#endif
