// Checks that a text is well-formed UTF-8 before it is treated as a path or
// handed on as text.
#ifndef ZORVIK_PLINTH_UTF8_VALIDITY_H
#define ZORVIK_PLINTH_UTF8_VALIDITY_H

#include <cstddef>

namespace plinth {
namespace detail {

// Rejects stray continuation bytes, truncated sequences, overlong forms,
// UTF-16 surrogates and code points above U+10FFFF.
bool isValidUtf8(const char* text);
bool isValidUtf8(const unsigned char* text, size_t size);

}  // namespace detail
}  // namespace plinth

#endif
