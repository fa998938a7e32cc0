// Bounded text copies into caller-owned buffers.
#ifndef ZORVIK_PLINTH_BOUNDED_COPY_H
#define ZORVIK_PLINTH_BOUNDED_COPY_H

#include <cstddef>

namespace plinth {
namespace detail {

// strlcpy semantics: copies at most size - 1 bytes, terminates dest when size is
// not 0, and returns the length of src (a result >= size means truncation).
size_t boundedCopy(char* dest, const char* src, size_t size);

// True only when all of src and its terminator fit into dest.
bool copyWhole(char* dest, size_t size, const char* src);

}  // namespace detail
}  // namespace plinth

#endif
