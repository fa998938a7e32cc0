#include "plinth/path_text.h"

#include <cstring>

namespace plinth {
namespace detail {
namespace {

struct JoinParts {
    size_t firstLength;  // first without its trailing "/" (the root keeps one)
    bool separator;
    const char* second;  // second without its leading "/"
    size_t secondLength;
};

JoinParts splitForJoin(const char* first, size_t firstLength, const char* second) {
    JoinParts parts;
    parts.firstLength = firstLength;
    while (parts.firstLength > 1 && first[parts.firstLength - 1] == '/') --parts.firstLength;
    while (*second == '/') ++second;
    parts.second = second;
    parts.secondLength = std::strlen(second);
    // No separator when first is empty or the root, or nothing follows: "/" and "/a" give "/a",
    // "a/" and "" give "a".
    parts.separator =
        parts.firstLength > 0 && first[parts.firstLength - 1] != '/' && parts.secondLength > 0;
    return parts;
}

}  // namespace

bool joinPathComponents(const char* first, const char* second, char* out, size_t outSize) {
    const JoinParts parts = splitForJoin(first, std::strlen(first), second);
    const size_t total = parts.firstLength + (parts.separator ? 1 : 0) + parts.secondLength;
    // total leaves out the terminator, so equality is already too long: "/tmp" and "a" total 6 and
    // need 7.
    if (total >= outSize) return false;
    std::memmove(out, first, parts.firstLength);
    size_t at = parts.firstLength;
    if (parts.separator) out[at++] = '/';
    std::memmove(out + at, parts.second, parts.secondLength);
    out[total] = '\0';
    return true;
}

std::string joinPathComponents(const std::string& first, const char* second) {
    const JoinParts parts = splitForJoin(first.c_str(), first.size(), second);
    std::string joined(first, 0, parts.firstLength);
    if (parts.separator) joined += '/';
    joined.append(parts.second, parts.secondLength);
    return joined;
}

size_t directoryPartLength(const char* path, size_t length) {
    size_t end = length;
    while (end > 0 && path[end - 1] == '/') --end;  // a trailing "/" is ignored
    if (end == 0) return length == 0 ? 0 : 1;       // only slashes: the root
    while (end > 0 && path[end - 1] != '/') --end;  // the last component
    if (end == 0) return 0;                         // a single component
    while (end > 1 && path[end - 1] == '/') --end;  // and the "/" before it
    // Stopping at 1 keeps the root. "/tmp//a/" goes from 8 to 7, 6 and finally 4, "/tmp".
    return end;
}

}  // namespace detail
}  // namespace plinth
