// Helpers the OS files share; included by them alone.
#ifndef ZORVIK_PLINTH_OS_SHARED_H
#define ZORVIK_PLINTH_OS_SHARED_H

#include <string>

namespace plinth {
namespace os {
// The directory part of path: "." without a slash, "/" for a top-level name.
inline std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The last component of path.
inline std::string fileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// 64-bit FNV-1a: the same name gives the same value in every process.
inline unsigned long long fnv1a64(const std::string& text) {
    unsigned long long hash = 14695981039346656037ULL;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    return hash;
}

}  // namespace os
}  // namespace plinth

#endif
