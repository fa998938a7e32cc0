/*
 * Finds the running executable and the user's directories, tests, creates and reads files, and
 * loads a plug-in, all through Linux and POSIX calls. The directory lookups take a value from the
 * environment or the password database only when it is absolute; a relative one counts as not set.
 * Each lookup writes its out parameter only on success. No state is kept between calls, so a
 * changed environment shows at the next one. findEntry works on the handle that loadPlugin
 * returned.
 */
#include "zv_comlog/os_depend.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace comlog {
namespace os {
namespace {

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

bool passwordEntryHome(const char* user, std::string& path) {
    // sysconf gives -1 when the system names no limit; 16384 bytes are used then.
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry;
    passwd* found = nullptr;
    const int error = user != nullptr
                          ? getpwnam_r(user, &entry, buffer.data(), buffer.size(), &found)
                          : getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
    // An unknown user is no error to these calls: they return 0 and leave found null. pw_dir
    // points into buffer, so it is copied out before the return.
    if (error != 0 || found == nullptr || !isAbsolute(found->pw_dir)) return false;
    path = found->pw_dir;
    return true;
}

}  // namespace

bool executablePath(std::string& path) {
    char buffer[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a long path without telling and adds no NUL, so a completely filled buffer is
    // taken as cut off.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return false;
    path.assign(buffer, static_cast<size_t>(length));
    return true;
}

bool applicationSupportDirectory(std::string& path) {
    const char* dataHome = getenv("XDG_DATA_HOME");
    if (isAbsolute(dataHome)) {
        path = dataHome;
        return true;
    }
    const char* home = getenv("HOME");
    if (!isAbsolute(home)) return false;
    path = home;
    path += "/.local/share";
    return true;
}

bool homeDirectory(const std::string& user, std::string& path) {
    if (!user.empty()) return passwordEntryHome(user.c_str(), path);
    const char* home = getenv("HOME");
    if (isAbsolute(home)) {
        path = home;
        return true;
    }
    return passwordEntryHome(nullptr, path);
}

PathKind pathKind(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0) return PathKind::kMissing;
    return S_ISDIR(info.st_mode) ? PathKind::kDirectory : PathKind::kOther;
}

bool createDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::string partial(path);
    // Every ancestor first, then the directory itself; another process
    // creating one of them at the same moment is not a failure.
    for (size_t slash = partial.find('/', 1); slash != std::string::npos;
         slash = partial.find('/', slash + 1)) {
        // The NUL ends c_str() at this ancestor: "/a/b/c" makes "/a", then "/a/b", and the whole
        // path after the loop. The search starts at 1 to pass over the root's slash.
        partial[slash] = '\0';
        if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
        partial[slash] = '/';
    }
    if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
    // EEXIST also comes back when a plain file has the name, so the result is looked at once more.
    return pathKind(path.c_str()) == PathKind::kDirectory;
}

bool readFile(const char* path, std::string& content) {
    // Closes the file at every return below. O_NONBLOCK keeps open from waiting on a FIFO without
    // a writer before fstat can refuse it.
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) close(fd);
        }
    } file{open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    struct stat info;
    if (file.fd < 0 || fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    content.clear();
    char chunk[8192];
    for (;;) {
        const ssize_t got = read(file.fd, chunk, sizeof chunk);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.append(chunk, static_cast<size_t>(got));
    }
}

void* loadPlugin(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void* findEntry(void* plugin, const char* name) { return dlsym(plugin, name); }

}  // namespace os
}  // namespace comlog
