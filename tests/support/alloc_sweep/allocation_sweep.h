// Allocation-failure injection for one test program: every form of the
// global operator new is replaced (the module's calls included) and libxml2
// allocates through xmlMemSetup, all counted. While armed, the nth
// allocation fails: operator new throws std::bad_alloc (the nothrow forms
// give null) and libxml2's allocator gives null.
#ifndef ZORVIK_TESTS_ALLOCATION_SWEEP_H
#define ZORVIK_TESTS_ALLOCATION_SWEEP_H

#include <utility>

namespace allocsweep {

// From now on allocations are counted and the nth one (from 1) fails; 0
// fails none. Without libxml2Too only operator new is counted and fails.
void arm(long failAt, bool libxml2Too = true) noexcept;
void disarm() noexcept;
// Whether the chosen allocation was reached since arm().
bool injected() noexcept;
// How many allocations were asked for while armed.
long armedAllocations() noexcept;
// Blocks alive now: of operator new, and of libxml2's allocator.
long liveObjectBlocks() noexcept;
long liveLibxml2Blocks() noexcept;

// Lets armed() count only the library's calls; true when it was armed.
bool pause(bool resume) noexcept;

// Runs f with the counter armed; the test's own code runs unarmed.
template <class F>
auto armed(F&& f) {
    struct Disarm {
        bool wasArmed;
        ~Disarm() {
            if (wasArmed) pause(false);
        }
    } disarmAfter{pause(true)};
    return std::forward<F>(f)();
}

}  // namespace allocsweep

#endif
