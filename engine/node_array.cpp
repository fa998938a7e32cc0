/*
 * Creates, grows and destroys a reference-counted list of nodes, turning lack of memory into null
 * or false.
 */
#include "engine/node_array.h"

#include <new>

namespace zorvik {
namespace engine {

Ref<NodeArray> NodeArray::make() noexcept {
    return Ref<NodeArray>::adopt(new (std::nothrow) NodeArray());
}

void NodeArray::release() noexcept {
    if (--references_ == 0) delete this;
}

Node* NodeArray::at(size_t index) const noexcept {
    return index < nodes_.size() ? nodes_[index].get() : nullptr;
}

bool NodeArray::append(Node* node) noexcept {
    if (node == nullptr) return false;
    try {
        // If growing throws, the temporary Ref releases what it retained, so the node's count is
        // unchanged.
        nodes_.push_back(Ref<Node>::retain(node));
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace engine
}  // namespace zorvik
