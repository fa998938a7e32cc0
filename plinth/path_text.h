// Path text rules shared by the path functions: joining two components and
// finding the directory part of a path.
#ifndef ZORVIK_PLINTH_PATH_TEXT_H
#define ZORVIK_PLINTH_PATH_TEXT_H

#include <cstddef>
#include <string>

namespace plinth {
namespace detail {

// Writes first/second into out with exactly one "/" between them, whatever
// trailing "/" first or leading "/" second carries. out may be first itself.
// False, out undefined, when the result and its terminator exceed outSize.
bool joinPathComponents(const char* first, const char* second, char* out, size_t outSize);

// The same join into a string (may throw std::bad_alloc).
std::string joinPathComponents(const std::string& first, const char* second);

// Length of the part of path that remains once its last component is removed:
// "/tmp/a" and "/tmp/a/" keep "/tmp", "/tmp" keeps "/", the root stays the
// root, a single component keeps nothing.
size_t directoryPartLength(const char* path, size_t length);

}  // namespace detail
}  // namespace plinth

#endif
