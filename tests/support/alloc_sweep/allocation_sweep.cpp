/*
 * Routes operator new, operator delete and libxml2's allocator through one pair of functions over
 * malloc and free. Taking a block first asks failsNow whether this request is the chosen one, then
 * raises the live count of its source; releasing lowers the same count. A request is numbered only
 * while two switches are on: counting, set by arm(), and running, set by pause() from inside
 * armed(). So arm() comes first, then armed(), and the results stay readable until the next arm().
 */
#include "allocation_sweep.h"

#include <libxml/xmlmemory.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace allocsweep {

namespace {

// These atomics are constant-initialized, so an operator new run by another source's static
// initializer already finds them valid.
std::atomic<bool> counting{false};  // arm() was called
std::atomic<bool> running{false};   // inside armed()
std::atomic<long> failAtCall{0};
std::atomic<long> calls{0};
std::atomic<bool> reached{false};
std::atomic<bool> libxml2Fails{true};
std::atomic<long> liveObjects{0};
std::atomic<long> liveLibxml2{0};

// True when this allocation is the one that fails.
bool failsNow(bool fromLibxml2) noexcept {
    // Requests that may not fail leave before the increment, so with libxml2 excluded the numbers
    // run over operator new alone.
    if (!counting.load() || !running.load() || (fromLibxml2 && !libxml2Fails.load())) return false;
    // The atomic increment gives concurrent requests different numbers. With failAt 3, calls 1 and
    // 2 succeed, 3 fails and 4 succeeds again; 0 never matches because the first number is 1.
    const long call = ++calls;
    if (call != failAtCall.load()) return false;
    reached = true;
    return true;
}

// The live counter passed in also tells the source: its address decides whether the request counts
// as libxml2's.
void* allocate(std::size_t size, std::size_t alignment,
               std::atomic<long>& live = liveObjects) noexcept {
    if (failsNow(&live == &liveLibxml2)) return nullptr;
    // malloc(0) may return null, which the callers would take for a failed allocation.
    if (size == 0) size = 1;
    // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes at alignment 64
    // become (100 + 63) / 64 * 64 = 128. Alignment 0 means no special demand and goes to malloc.
    void* block =
        alignment > alignof(std::max_align_t)
            ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
            : std::malloc(size);
    // Counted whether armed or not, since release() always subtracts and the two must balance.
    if (block != nullptr) ++live;
    return block;
}

// The counter must be the one the block was allocated under. Null returns early, as deleting null
// must not lower the count.
void release(void* block, std::atomic<long>& live = liveObjects) noexcept {
    if (block == nullptr) return;
    --live;
    std::free(block);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    void* block = allocate(size, alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

// libxml2's allocator.
void* xmlAllocate(size_t size) { return allocate(size, 0, liveLibxml2); }
void xmlRelease(void* block) { release(block, liveLibxml2); }
// A resize is one numbered request but leaves the live count alone, because one block stays one
// block.
void* xmlReallocate(void* block, size_t size) {
    if (block == nullptr) return xmlAllocate(size);
    // Failing before realloc leaves the old block valid and still counted, as callers of realloc
    // expect.
    if (failsNow(true)) return nullptr;
    // Size 0 is raised to 1 because realloc(block, 0) may free the block, and the live count would
    // not know.
    return std::realloc(block, size == 0 ? 1 : size);
}
// Goes through xmlAllocate, so a duplicated string is numbered, can fail, and is balanced by
// xmlRelease.
char* xmlDuplicate(const char* text) {
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(xmlAllocate(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

// Before anything in the program asks libxml2 for memory.
[[maybe_unused]] const int installed =
    xmlMemSetup(xmlRelease, xmlAllocate, xmlReallocate, xmlDuplicate);

}  // namespace

void arm(long failAt, bool libxml2Too) noexcept {
    libxml2Fails = libxml2Too;
    calls = 0;
    reached = false;
    failAtCall = failAt;
    // Set last, so a request that sees counting switched on here also sees the new limit and the
    // zeroed counters.
    counting = true;
}

// Leaves calls and reached untouched, so both can be read afterwards.
void disarm() noexcept { counting = false; }
bool injected() noexcept { return reached.load(); }
long armedAllocations() noexcept { return calls.load(); }
long liveObjectBlocks() noexcept { return liveObjects.load(); }
long liveLibxml2Blocks() noexcept { return liveLibxml2.load(); }

// True only for the call that turns running on. A nested armed() gets false and so does not switch
// the outer one off when it ends; pause(false) returns false in every case.
bool pause(bool resume) noexcept { return !running.exchange(resume) && resume; }

}  // namespace allocsweep

void* operator new(std::size_t size) { return allocsweep::allocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return allocsweep::allocateOrThrow(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocsweep::allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocsweep::allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocsweep::allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocsweep::allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocsweep::allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocsweep::allocate(size, static_cast<std::size_t>(alignment));
}
// Every form of delete can share release(), because free takes blocks from both malloc and
// aligned_alloc; size and alignment are not needed.
void operator delete(void* block) noexcept { allocsweep::release(block); }
void operator delete[](void* block) noexcept { allocsweep::release(block); }
void operator delete(void* block, std::size_t) noexcept { allocsweep::release(block); }
void operator delete[](void* block, std::size_t) noexcept { allocsweep::release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { allocsweep::release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { allocsweep::release(block); }
void operator delete(void* block, std::align_val_t) noexcept { allocsweep::release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { allocsweep::release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    allocsweep::release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    allocsweep::release(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    allocsweep::release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    allocsweep::release(block);
}
