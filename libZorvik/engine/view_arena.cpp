/*
 * Hands out blocks by moving one cursor, a chunk index and an offset, through a growing list of
 * chunks; a reset rewinds it to fill the same chunks again.
 */
#include "zv_engine/view_arena.h"

#include <algorithm>
#include <cstring>

namespace zorvik {
namespace engine {

namespace {

constexpr size_t kAlignment = alignof(std::max_align_t);
constexpr size_t kFirstChunk = size_t{64} << 10;
constexpr size_t kLargestChunk = size_t{1} << 20;

// Keeps offsets aligned: with an alignment of 16, 17 becomes 32.
size_t aligned(size_t size) { return (size + kAlignment - 1) & ~(kAlignment - 1); }

}  // namespace

void* ViewArena::take(size_t size) {
    size = aligned(size);
    // The rest of a chunk passed over stays unused until a reset.
    while (current_ < chunks_.size() && chunks_[current_].size - used_ < size) {
        ++current_;
        used_ = 0;
    }
    if (current_ == chunks_.size()) {
        const size_t grown = chunks_.empty() ? kFirstChunk : chunks_.back().size * 2;
        // A 3 MiB request gets a 3 MiB chunk; a small one after it grows by 1 MiB.
        const size_t chunkSize = std::max(size, std::min(grown, kLargestChunk));
        chunks_.push_back(
            Chunk{std::unique_ptr<unsigned char[]>(new unsigned char[chunkSize]), chunkSize});
        used_ = 0;
    }
    void* block = chunks_[current_].bytes.get() + used_;
    used_ += size;
    return block;
}

void* ViewArena::zeroed(size_t size) {
    void* block = take(size);
    std::memset(block, 0, size);
    return block;
}

char* ViewArena::copy(const char* text, size_t length) {
    auto* block = static_cast<char*>(take(length + 1));
    std::memcpy(block, text, length);
    block[length] = '\0';
    return block;
}

// Chunks past the cursor hold nothing taken since the last reset.
void ViewArena::trim() noexcept {
    if (current_ + 1 < chunks_.size()) chunks_.resize(current_ + 1);
}

// Blocks taken earlier will be overwritten.
void ViewArena::reset() noexcept {
    current_ = 0;
    used_ = 0;
}

}  // namespace engine
}  // namespace zorvik
