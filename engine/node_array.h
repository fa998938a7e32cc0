// An engine array: a reference-counted list of nodes that holds a reference
// of its own to each member, the form in which lists reach callers.
#ifndef ZORVIK_ENGINE_NODE_ARRAY_H
#define ZORVIK_ENGINE_NODE_ARRAY_H

#include <cstddef>
#include <vector>

#include "engine/node.h"

namespace zorvik {
namespace engine {

class NodeArray {
public:
    // An empty array with one reference for the caller; null when memory runs out.
    static Ref<NodeArray> make() noexcept;
    NodeArray(const NodeArray&) = delete;
    NodeArray& operator=(const NodeArray&) = delete;

    void retain() noexcept { ++references_; }
    void release() noexcept;

    size_t count() const noexcept { return nodes_.size(); }
    Node* at(size_t index) const noexcept;  // null past the end
    // Adds the node with a reference of the array's; false when memory runs out.
    bool append(Node* node) noexcept;

private:
    NodeArray() = default;
    ~NodeArray() = default;

    unsigned int references_ = 1;
    std::vector<Ref<Node>> nodes_;
};

}  // namespace engine
}  // namespace zorvik

#endif
