#include "zv_plinth/os_depend.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>

#include "zv_plinth/bounded_copy.h"
#include "zv_plinth/path_text.h"
#include "zv_plinth/utf8_validity.h"
#include "zorvik/plinth.hpp"

namespace plinth {
namespace os {
namespace {

// A directory we may keep lock directories in: ours, and not a link that
// could point the locks somewhere else.
bool isOwnDirectory(const char* path) {
    struct stat info;
    if (lstat(path, &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

std::string standardizePath(const char* name) {
    std::string expanded(name);
    const char* home = getenv("HOME");
    if (expanded[0] == '~' && (expanded.size() == 1 || expanded[1] == '/') && home && *home) {
        expanded.replace(0, 1, home);
    }
    const bool absolute = expanded[0] == '/';
    std::string standard(absolute ? "/" : "");
    size_t start = 0;
    while (start <= expanded.size()) {
        size_t end = expanded.find('/', start);
        if (end == std::string::npos) end = expanded.size();
        const size_t length = end - start;
        const bool skip = length == 0 || (length == 1 && expanded[start] == '.');
        if (!skip) {
            if (!standard.empty() && standard.back() != '/') standard += '/';
            standard.append(expanded, start, length);
        }
        start = end + 1;
    }
    return standard;
}

// 64-bit FNV-1a: the same name gives the same value in every process.
unsigned long long fnv1a64(const std::string& text) {
    unsigned long long hash = 14695981039346656037ULL;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    return hash;
}

}  // namespace

bool copyTemporaryDirectory(char* out, size_t outSize) {
    const char* fromEnvironment = getenv("TMPDIR");
    if (fromEnvironment && fromEnvironment[0] == '/') {
        return detail::copyWhole(out, outSize, fromEnvironment);
    }
    char own[64];
    snprintf(own, sizeof own, "/tmp/zorvik-%lu", static_cast<unsigned long>(geteuid()));
    if (mkdir(own, 0700) != 0 && errno != EEXIST) return false;
    if (!isOwnDirectory(own)) return false;
    return detail::copyWhole(out, outSize, own);
}

bool copyHostIdentity(char* out, size_t outSize) {
    char executable[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof executable) return false;
    executable[length] = '\0';
    const char* slash = strrchr(executable, '/');
    return detail::copyWhole(out, outSize, slash ? slash + 1 : executable);
}

bool moduleFilePath(std::string& path) noexcept {
    // Any function of this library lies in the module's own mapping.
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&moduleFilePath), &info) == 0 || !info.dli_fname ||
        info.dli_fname[0] == '\0') {
        return false;
    }
    try {
        if (info.dli_fname[0] == '/') {
            path = info.dli_fname;
            return true;
        }
        // Loaded by a relative name: resolve it against the working directory.
        std::unique_ptr<char, decltype(&free)> resolved(realpath(info.dli_fname, nullptr), &free);
        if (!resolved) return false;
        path = resolved.get();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

LockAttempt tryCreateLock(const char* path) {
    if (mkdir(path, 0700) == 0) return LockAttempt::kAcquired;
    return errno == EEXIST ? LockAttempt::kBusy : LockAttempt::kFailed;
}

void removeLock(const char* path) { rmdir(path); }

void createParentDirectories(const char* path) noexcept {
    try {
        std::string directory(path, detail::directoryPartLength(path, strlen(path)));
        for (size_t slash = directory.find('/', 1); slash != std::string::npos;
             slash = directory.find('/', slash + 1)) {
            directory[slash] = '\0';
            mkdir(directory.c_str(), 0777);
            directory[slash] = '/';
        }
        if (!directory.empty()) mkdir(directory.c_str(), 0777);
    } catch (const std::bad_alloc&) {
        // The lock attempt that follows reports the missing directory.
    }
}

bool hashStandardizedPath(const char* name, unsigned long* hash) noexcept {
    try {
        *hash = static_cast<unsigned long>(fnv1a64(standardizePath(name)));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool randomBytes(unsigned char* buffer, size_t size) {
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got = getrandom(buffer + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace os
}  // namespace plinth

bool PathRemoveFileSpec(char* path) {
    if (!path || !plinth::detail::isValidUtf8(path)) return false;
    const size_t length = strlen(path);
    const size_t kept = plinth::detail::directoryPartLength(path, length);
    path[kept] = '\0';
    return kept < length;
}
