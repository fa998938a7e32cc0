/*
 * Hands out blocks by moving a position, current_ and used_, forward through a list of chunks.
 * zeroed and copy both draw on take; reset puts the position back at the start, so earlier blocks
 * get overwritten by later ones.
 */
#include "engine/view_arena.h"

#include <algorithm>
#include <cstring>

namespace zorvik {
namespace engine {

namespace {

// Enough for the libxml2 structures and the pointers kept here, on 32-bit
// builds too; texts are packed without alignment.
constexpr size_t kAlignment = alignof(void*) > 8 ? alignof(void*) : 8;
constexpr size_t kFirstChunk = size_t{64} << 10;
constexpr size_t kLargestChunk = size_t{1} << 20;

// The alignment must be a power of two: 13 rounded to 8 is 20 with the low three bits cleared, 16.
size_t rounded(size_t size, size_t alignment) { return (size + alignment - 1) & ~(alignment - 1); }

}  // namespace

void* ViewArena::take(size_t size, size_t alignment) {
    size_t at = rounded(used_, alignment);
    // Rounding can pass the end of a chunk of odd size, so that is tested first; the subtraction
    // would wrap otherwise.
    while (current_ < chunks_.size() &&
           (at > chunks_[current_].size || chunks_[current_].size - at < size)) {
        ++current_;
        used_ = 0;
        at = 0;
    }
    if (current_ == chunks_.size()) {
        const size_t grown = chunks_.empty() ? kFirstChunk : chunks_.back().size * 2;
        // A block larger than the usual chunk gets one of exactly its size.
        const size_t chunkSize = std::max(size, std::min(grown, kLargestChunk));
        chunks_.push_back(
            Chunk{std::unique_ptr<unsigned char[]>(new unsigned char[chunkSize]), chunkSize});
        used_ = 0;
        at = 0;
    }
    void* block = chunks_[current_].bytes.get() + at;
    used_ = at + size;
    return block;
}

void* ViewArena::zeroed(size_t size) {
    void* block = take(size, kAlignment);
    std::memset(block, 0, size);
    return block;
}

char* ViewArena::copy(const char* text, size_t length) {
    auto* block = static_cast<char*>(take(length + 1, 1));
    std::memcpy(block, text, length);
    block[length] = '\0';
    return block;
}

void ViewArena::trim() noexcept {
    if (current_ + 1 < chunks_.size()) chunks_.resize(current_ + 1);
}

void ViewArena::reset() noexcept {
    current_ = 0;
    used_ = 0;
}

}  // namespace engine
}  // namespace zorvik
