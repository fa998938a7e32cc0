// Memory for the nodes of a tree built in one go, as a parse builds it: they
// are placed one after another in small blocks of the heap, without a header
// or rounding of their own and with one call of the allocator for many. A
// block goes when the last of its nodes dies, in whichever document it is by
// then; the room of a node that dies before is not used again, so what a
// block keeps is bounded by the parsed tree.
#ifndef ZORVIK_ENGINE_NODE_SLAB_H
#define ZORVIK_ENGINE_NODE_SLAB_H

#include <cstddef>
#include <cstdint>

namespace zorvik {
namespace engine {

// Adds nodes just made to the count of live nodes (node.cpp).
void countNodesMade(long count) noexcept;

class NodeSlab {
public:
    // A node's place: the distance back to the start of its block, in units
    // of kUnit bytes; 0 for a node of its own on the heap.
    using Offset = std::uint16_t;
    static constexpr size_t kUnit = 8;
    // A block fits in a chunk of the allocator's small sizes, whose requests
    // never make it sort its freed chunks first; it holds about a dozen nodes.
    static constexpr size_t kBlockBytes = 1000;

    NodeSlab() noexcept = default;
    NodeSlab(const NodeSlab&) = delete;
    NodeSlab& operator=(const NodeSlab&) = delete;
    ~NodeSlab() { close(); }

    // Room for a node of `size` bytes, aligned for any node; null when memory
    // runs out. Inline while the block being filled has the room.
    void* place(size_t size, Offset& offset) noexcept {
        size = (size + kUnit - 1) / kUnit * kUnit;
        if (block_ == nullptr || used_ + size > kBlockBytes) return placeInNewBlock(size, offset);
        offset = static_cast<Offset>(used_ / kUnit);
        void* node = reinterpret_cast<unsigned char*>(block_) + used_;
        used_ += size;
        ++placed_;
        return node;
    }
    // Room for a list of a node placed before (its children, its
    // attributes): the block counts it like a node, and released() gives it
    // up; it is no node of the live count.
    void* placeList(size_t size, Offset& offset) noexcept {
        void* list = place(size, offset);
        if (list != nullptr) ++lists_;
        return list;
    }
    // Gives up the block being filled: it goes with the last of its nodes.
    // The nodes placed in it join the count of live nodes then, all at once.
    void close() noexcept;

    // The block of a placed node.
    static void* blockOf(void* node, Offset offset) noexcept;
    // `count` nodes of the block have died (their destructors have run); the
    // block goes with the last. Any thread may call it.
    static void released(void* block, long count) noexcept;

private:
    struct Block;

    void* placeInNewBlock(size_t size, Offset& offset) noexcept;

    Block* block_ = nullptr;
    size_t used_ = 0;  // bytes of the block handed out, its header included
    long placed_ = 0;  // nodes and lists placed in the block
    long lists_ = 0;   // of them lists
};

}  // namespace engine
}  // namespace zorvik

#endif
