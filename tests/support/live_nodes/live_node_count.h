// The number of engine nodes alive in the test program, read from the engine
// linked into it or from the libzorvik.so it uses.
#ifndef ZORVIK_TESTS_LIVE_NODE_COUNT_H
#define ZORVIK_TESTS_LIVE_NODE_COUNT_H

namespace livenodes {

// Negative when the count cannot be read.
long liveNodes();

}  // namespace livenodes

#endif
