// Text and file utilities for host programs.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "plinth/bounded_copy.h"
#include "plinth/os_depend.h"
#include "plinth/path_text.h"
#include "plinth/utf8_validity.h"
#include "zorvik/plinth.hpp"

namespace plinth {
namespace {

const size_t kGuidTextSize = 37;  // 36 characters and the terminator

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

int upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }

// Tests only whether text begins with needle; an empty needle matches any text.
bool matchesIgnoringCase(const char* text, const char* needle) {
    for (; *needle != '\0'; ++text, ++needle) {
        if (*text == '\0' || upper(*text) != upper(*needle)) return false;
    }
    return true;
}

// A random (version 4) UUID in its upper-case text form.
bool formatNewGuid(char* out, size_t outSize) {
    unsigned char bytes[16];
    if (!os::randomBytes(bytes, sizeof bytes)) return false;
    // The high half of byte 6 becomes the version, 4: 0xAB turns into 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 become 10, the UUID variant: 0xFF turns into 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    const int written = snprintf(
        out, outSize, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
        bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    // 32 hex digits and 4 hyphens; the caller has already made sure that they fit with the
    // terminator.
    return written == 36;
}

}  // namespace

char* trim(char* text) {
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    // The end is cut first, but never below one character. A text of three blanks shrinks to one
    // here, and the leading pass below removes that one.
    if (length >= 2) {
        while (length > 1 && isBlank(text[length - 1])) --length;
        text[length] = '\0';
    }
    size_t leading = 0;
    while (isBlank(text[leading])) ++leading;
    // The ranges overlap, hence memmove; the extra byte carries the terminator along.
    if (leading > 0) std::memmove(text, text + leading, std::strlen(text + leading) + 1);
    return text;
}

int widecharcpy(char* dest, size_t destSize, const char* src) {
    // A null dest gets past this check only with destSize 0, and then the comparison below still
    // yields -1.
    if (!src || (!dest && destSize != 0)) {
        if (dest && destSize != 0) dest[0] = '\0';
        return -1;
    }
    return detail::boundedCopy(dest, src, destSize) < destSize ? 0 : -1;
}

bool generateGUID(char* out, size_t outSize) {
    if (!out || outSize < kGuidTextSize) return false;
    if (formatNewGuid(out, outSize)) return true;
    // On failure out receives the all-zero GUID, so callers must look at the result to tell it
    // from a new one.
    detail::copyWhole(out, outSize, "00000000-0000-0000-0000-000000000000");
    return false;
}

const char* findStringIgnoreCase(const char* haystack, const char* needle) {
    if (!haystack || !needle) return nullptr;
    for (const char* at = haystack;; ++at) {
        // Matching comes before the end test, so an empty needle is found even in an empty
        // haystack.
        if (matchesIgnoringCase(at, needle)) return at;
        if (*at == '\0') return nullptr;
    }
}

char* getOstraLocalTimeString(char* out, size_t outSize) {
    if (!out || outSize == 0) return out;
    const time_t now = time(nullptr);
    struct tm local;
    // The stamp takes 14 characters for a four-digit year, so outSize must be at least 15. When
    // strftime returns 0 the buffer contents are unspecified, hence the reset to an empty string.
    if (!localtime_r(&now, &local) || strftime(out, outSize, "%Y%m%d%H%M%S", &local) == 0) {
        out[0] = '\0';
    }
    return out;
}

size_t getFileSize(const char* path) {
    unsigned long long size = 0;
    // A failed lookup gives 0, the same as an empty file.
    if (!path || !os::fileSize(path, &size)) return 0;
    // A size the machine word cannot hold is reported as the largest one, never wrapped.
    return size > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(size);
}

bool pathExists(const char* path) { return path && os::pathExists(path); }

bool directoryExists(const char* path) {
    return path && os::pathKind(path) == os::PathKind::kDirectory;
}

bool extractDirectory(char* path) {
    // A path that cannot be cut is not reported as cut.
    if (!path || path[0] == '\0' || !detail::isValidUtf8(path)) return false;
    PathRemoveFileSpec(path);
    // A single component such as "a" is cut to nothing and becomes the current directory. The path
    // held at least one character and its terminator, so "." fits.
    if (path[0] == '\0') std::strcpy(path, ".");
    return true;
}

}  // namespace plinth

bool PathRemoveFileSpec(char* path) {
    if (!path || !plinth::detail::isValidUtf8(path)) return false;
    const size_t length = std::strlen(path);
    const size_t kept = plinth::detail::directoryPartLength(path, length);
    path[kept] = '\0';
    // False also means there was nothing to remove: "/" keeps 1 of 1. "/tmp/" keeps 1 of 5 and
    // gives true.
    return kept < length;
}
