// A counting allocator for the benchmarks: every allocation of the program
// passes through it, and while counting is on, the heap in use and its peak
// are followed (a chunk costs its usable size and the header in front of it).
#ifndef ZORVIK_BENCH_COUNTING_ALLOCATOR_H
#define ZORVIK_BENCH_COUNTING_ALLOCATOR_H

namespace counting_allocator {

struct Heap {
    long long held = 0;  // in use since counting started
    long long peak = 0;  // highest use while counting
};

// Starts from nothing in use.
void start();
// What was counted since start(); counting is off again.
Heap stop();

}  // namespace counting_allocator

#endif
