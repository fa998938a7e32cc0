// Where and as whom the module runs: environment, the user's directories, the
// executable and this module's own file, plug-in loading, path hashing and
// random bytes.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <vector>

#include "plinth/bounded_copy.h"
#include "plinth/os_depend.h"
#include "plinth/os_shared.h"
#include "plinth/path_text.h"

namespace plinth {
namespace os {
namespace {

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

// A directory we may keep lock directories in: ours, not a link that could
// point the locks somewhere else, and writable by no one else, so that no one
// can squat, plant or remove our locks.
bool isPrivateDirectory(const char* path) {
    struct stat info;
    if (lstat(path, &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & kWritableByOthers) == 0;
}

// A directory others can write too, such as /tmp itself.
bool isSharedDirectory(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
           (info.st_mode & kWritableByOthers) != 0;
}

bool passwordEntryHome(const char* user, std::string& path) {
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry;
    passwd* found = nullptr;
    const int error = user != nullptr
                          ? getpwnam_r(user, &entry, buffer.data(), buffer.size(), &found)
                          : getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error != 0 || found == nullptr || !isAbsolute(found->pw_dir)) return false;
    path = found->pw_dir;
    return true;
}

std::string standardizePath(const char* name) {
    std::string expanded(name);
    const char* home = environmentValue("HOME");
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

// This module's own file, resolved once while the module is being loaded: the
// loader reports the name it was loaded by, and a relative one means the
// working directory of that moment, which the host may change afterwards.
struct ModuleFile {
    bool known;
    char path[PATH_MAX];
};
ModuleFile g_moduleFile;

__attribute__((constructor)) void resolveModuleFileAtLoad() {
    // Any function of this library lies in the module's own mapping.
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&resolveModuleFileAtLoad), &info) == 0 || !info.dli_fname ||
        info.dli_fname[0] == '\0') {
        return;
    }
    if (info.dli_fname[0] == '/') {
        g_moduleFile.known =
            detail::copyWhole(g_moduleFile.path, sizeof g_moduleFile.path, info.dli_fname);
    } else {
        g_moduleFile.known = realpath(info.dli_fname, g_moduleFile.path) != nullptr;
    }
}

}  // namespace

const char* environmentValue(const char* name) { return secure_getenv(name); }

bool copyTemporaryDirectory(char* out, size_t outSize) {
    const char* fromEnvironment = environmentValue("TMPDIR");
    const char* base = "/tmp";
    if (isAbsolute(fromEnvironment)) {
        if (!isSharedDirectory(fromEnvironment)) {
            return detail::copyWhole(out, outSize, fromEnvironment);
        }
        base = fromEnvironment;
    }
    // In a shared directory, a subdirectory of this user's own.
    char name[32];
    snprintf(name, sizeof name, "zorvik-%lu", static_cast<unsigned long>(geteuid()));
    char own[PATH_MAX];
    if (!detail::joinPathComponents(base, name, own, sizeof own)) return false;
    if (mkdir(own, 0700) != 0 && errno != EEXIST) return false;
    if (!isPrivateDirectory(own)) return false;
    return detail::copyWhole(out, outSize, own);
}

bool executablePath(std::string& path) {
    char buffer[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return false;
    path.assign(buffer, static_cast<size_t>(length));
    return true;
}

bool copyHostIdentity(char* out, size_t outSize) {
    try {
        std::string executable;
        if (!executablePath(executable)) return false;
        const size_t slash = executable.rfind('/');
        return detail::copyWhole(out, outSize, executable.c_str() + (slash + 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool moduleFilePath(std::string& path) noexcept {
    if (!g_moduleFile.known) return false;
    try {
        path = g_moduleFile.path;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool applicationSupportDirectory(std::string& path) {
    const char* dataHome = environmentValue("XDG_DATA_HOME");
    if (isAbsolute(dataHome)) {
        path = dataHome;
        return true;
    }
    const char* home = environmentValue("HOME");
    if (!isAbsolute(home)) return false;
    path = home;
    path += "/.local/share";
    return true;
}

bool homeDirectory(const std::string& user, std::string& path) {
    if (!user.empty()) return passwordEntryHome(user.c_str(), path);
    const char* home = environmentValue("HOME");
    if (isAbsolute(home)) {
        path = home;
        return true;
    }
    return passwordEntryHome(nullptr, path);
}

void* loadPlugin(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void* findEntry(void* plugin, const char* name) { return dlsym(plugin, name); }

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
