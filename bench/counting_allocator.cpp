/*
 * Defines the C allocation functions over glibc's __libc_ entry points, so that the wrappers can
 * forward without calling themselves. Between start() and stop() a returned block adds its chunk
 * size to a shared total and a released one subtracts it; realloc does both.
 */
#include "counting_allocator.h"

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

bool counting = false;
long long inUse = 0;
long long peak = 0;

// On LP64 a 1-byte request has 24 usable bytes, so it counts as 32.
long long chunkSize(void* block) {
    return block != nullptr ? static_cast<long long>(malloc_usable_size(block) + sizeof(size_t))
                            : 0;
}

void* counted(void* block) {
    if (counting && block != nullptr) {
        inUse += chunkSize(block);
        peak = std::max(peak, inUse);
    }
    return block;
}

// Blocks from before start() are subtracted too, so inUse is a net change and can go below zero.
void uncount(void* block) {
    if (counting) inUse -= chunkSize(block);
}

}  // namespace

namespace counting_allocator {

void start() {
    inUse = 0;
    peak = 0;
    counting = true;
}

Heap stop() {
    counting = false;
    return Heap{inUse, peak};
}

}  // namespace counting_allocator

extern "C" {
void* malloc(size_t size) { return counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
void* realloc(void* block, size_t size) {
    // The old size must be read first, since realloc may release the block.
    uncount(block);
    return counted(__libc_realloc(block, size));
}
void free(void* block) {
    uncount(block);
    __libc_free(block);
}
void* memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) {
    return counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    void* block = counted(__libc_memalign(alignment, size));
    // Failure is reported by the return value, with *out left untouched.
    if (block == nullptr) return ENOMEM;
    *out = block;
    return 0;
}
}
