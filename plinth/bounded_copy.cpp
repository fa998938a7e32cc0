/*
 * Copies C strings into buffers of fixed size; the returned source length shows whether the text
 * was cut.
 */
#include "plinth/bounded_copy.h"

#include <cstring>

namespace plinth {
namespace detail {

size_t boundedCopy(char* dest, const char* src, size_t size) {
    const size_t length = std::strlen(src);
    if (size != 0) {
        const size_t copied = length < size ? length : size - 1;
        // memmove allows src and dest to overlap.
        std::memmove(dest, src, copied);
        dest[copied] = '\0';
    }
    return length;
}

bool copyWhole(char* dest, size_t size, const char* src) {
    return boundedCopy(dest, src, size) < size;
}

}  // namespace detail
}  // namespace plinth
