#include "engine/node_slab.h"

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace zorvik {
namespace engine {

// A block's count of live nodes starts with a hold of the builder's, larger
// than any number of nodes a block can take, so that nodes dying while the
// block is still filled never bring it to zero; closing gives up the hold
// less the nodes placed. The count is atomic: nodes of one block may by now
// be in documents that different threads use.
struct NodeSlab::Block {
    std::atomic<long> live;
};

namespace {

constexpr long kHold = 1L << 20;

constexpr size_t roundUp(size_t size) {
    return (size + NodeSlab::kUnit - 1) / NodeSlab::kUnit * NodeSlab::kUnit;
}

constexpr size_t kHeader = roundUp(sizeof(std::atomic<long>));

static_assert(NodeSlab::kBlockBytes / NodeSlab::kUnit <= 0xffff, "an offset fits 16 bits");
static_assert(alignof(std::max_align_t) >= NodeSlab::kUnit, "a block starts aligned for a unit");

}  // namespace

void* NodeSlab::placeInNewBlock(size_t size, Offset& offset) noexcept {
    assert(size <= kBlockBytes - kHeader && "a node fits a block");
    void* memory = std::malloc(kBlockBytes);
    if (memory == nullptr) return nullptr;
    close();
    block_ = new (memory) Block{{kHold}};
    used_ = kHeader;
    placed_ = 0;
    lists_ = 0;
    return place(size, offset);
}

void NodeSlab::close() noexcept {
    if (block_ == nullptr) return;
    countNodesMade(placed_ - lists_);
    released(block_, kHold - placed_);
    block_ = nullptr;
}

void* NodeSlab::blockOf(void* node, Offset offset) noexcept {
    return static_cast<unsigned char*>(node) - size_t(offset) * kUnit;
}

void NodeSlab::released(void* block, long count) noexcept {
    auto* b = static_cast<Block*>(block);
    if (b->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
        b->~Block();
        std::free(block);
    }
}

}  // namespace engine
}  // namespace zorvik
