// Makes one chosen allocation without throwing fail, so that tests reach the
// paths where the library cannot make a handle. Replaces the global
// operator new (nothrow) for the whole test program (the module included):
// include it in exactly one source of a test program.
#ifndef ZORVIK_TESTS_SUPPORT_FAILING_ALLOCATION_H
#define ZORVIK_TESTS_SUPPORT_FAILING_ALLOCATION_H

#include <atomic>
#include <cstddef>
#include <new>

namespace failing_allocation {

inline std::atomic<size_t> failSize{0};
inline std::atomic<int> failCountdown{0};

// The nth nothrow allocation of `size` bytes from now on fails (n from 1).
inline void failNth(size_t size, int n) {
    failSize = size;
    failCountdown = n;
}
inline void disarm() { failCountdown = 0; }

}  // namespace failing_allocation

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (failing_allocation::failCountdown.load() > 0 && size == failing_allocation::failSize &&
        --failing_allocation::failCountdown == 0)
        return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept { ::operator delete(pointer); }

#endif
