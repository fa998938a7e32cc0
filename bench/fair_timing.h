// Fair timing of work that frees many small blocks.
//
// glibc does not merge a freed small chunk at once: it goes on a per-size
// list (tcache, fastbins) or into the unsorted bin, and the merging and
// sorting is done by the next request that the small lists cannot serve.
// After xmlFreeDoc of a large tree that is about 100,000 chunks, and
// whichever timed region asks next pays for them: with one side's
// iterations run back to back, libxml2's frees land on libxml2's next parse;
// interleaved, on whichever side runs next.
//
// settleHeap() makes each timed region pay for its own frees: it asks for
// one block of 4 KiB (a size no per-size list holds, so malloc consolidates
// the fastbins into free chunks and sorts the unsorted bin before it looks
// for room) and frees it again. Call it at the end of each timed iteration,
// after the frees, before the clock stops. It costs about a microsecond on a
// settled heap.
#ifndef ZORVIK_BENCH_FAIR_TIMING_H
#define ZORVIK_BENCH_FAIR_TIMING_H

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace fair_timing {

// Large enough to pass tcache (up to 1032 bytes) and the small bins (below
// 1024 bytes on LP64, 512 on ILP32), small enough to stay below the mmap
// threshold, so it is served from the arena after malloc_consolidate.
constexpr std::size_t kSettleBlock = 4096;

inline void settleHeap() {
    void* block = std::malloc(kSettleBlock);
    benchmark::DoNotOptimize(block);  // keeps the pair from being elided
    std::free(block);
}

// The body of one timed iteration, with its frees settled before the clock stops.
template <class Work>
inline void timed(Work&& work) {
    work();
    settleHeap();
}

}  // namespace fair_timing

#endif
