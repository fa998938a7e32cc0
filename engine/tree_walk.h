// Document-order walk of a subtree without recursion, so that a deep tree
// costs no stack.
#ifndef ZORVIK_ENGINE_TREE_WALK_H
#define ZORVIK_ENGINE_TREE_WALK_H

#include <type_traits>

#include "engine/node.h"

namespace zorvik {
namespace engine {

// enter(node) for every node of the subtree, before its children;
// leave(node) for every element or document, after its children. The nodes
// are given as const when the top is.
template <class Top, class Enter, class Leave>
void walkSubtree(Top& top, Enter&& enter, Leave&& leave) {
    using N = std::conditional_t<std::is_const<Top>::value, const Node, Node>;
    N* node = &top;
    for (;;) {
        enter(*node);
        if (node->childCount() > 0) {
            node = node->childAtIndex(0);
            continue;
        }
        for (;;) {
            if (node->asParent() != nullptr) leave(*node);
            if (node == &top) return;
            if (N* next = node->nextSibling()) {
                node = next;
                break;
            }
            node = node->parent();
        }
    }
}

}  // namespace engine
}  // namespace zorvik

#endif
