#include "log_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "zv_plinth/os_depend.h"

namespace tovkel {
namespace {

// How long a record waits for another process that holds the file: then it is dropped.
constexpr int kLockAttempts = 2000;
constexpr useconds_t kLockPauseUs = 1000;
// Another process may rotate the file between our open and our lock.
constexpr int kOpenAttempts = 8;

// Threads of this process queue here rather than polling the file lock.
std::mutex g_writeMutex;

using plinth::os::FileDescriptor;

bool makeParentDirectory(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return false;
    return plinth::os::createDirectories(path.substr(0, slash).c_str(), 0777);
}

int openForAppend(const std::string& path) {
    // O_NONBLOCK keeps a FIFO without reader from blocking the host; regular
    // files ignore it.
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0 && errno == ENOENT && makeParentDirectory(path)) {
        fd = open(path.c_str(), flags, 0666);
    }
    return fd;
}

bool lockWithinBound(int fd) {
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        usleep(kLockPauseUs);
    }
    return false;
}

// Opens the file now at path and locks it; size receives its length.
bool openLocked(const std::string& path, FileDescriptor& file, off_t* size) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        file.reset(openForAppend(path));
        if (file.get() < 0 || !lockWithinBound(file.get())) return false;
        struct stat opened, named;
        if (fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
        if (stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            *size = opened.st_size;
            return true;
        }
    }
    return false;
}

std::string numbered(const std::string& path, int index) {
    return path + "." + std::to_string(index);
}

// path -> path.1 -> ... -> path.N; the oldest beyond N is removed. Only the
// run of existing numbered files is visited, so a large N costs nothing.
void rotate(const std::string& path, int rotation) {
    if (rotation <= 0) {
        unlink(path.c_str());
        return;
    }
    int existing = 0;
    struct stat info;
    while (existing < rotation && stat(numbered(path, existing + 1).c_str(), &info) == 0) {
        ++existing;
    }
    if (existing == rotation) {
        unlink(numbered(path, rotation).c_str());
        --existing;
    }
    for (int index = existing; index >= 1; --index) {
        rename(numbered(path, index).c_str(), numbered(path, index + 1).c_str());
    }
    rename(path.c_str(), numbered(path, 1).c_str());
}

bool wouldPassLimit(off_t size, size_t recordSize, unsigned long long maxsize) {
    if (maxsize == 0 || size == 0) return false;  // a record larger than maxsize starts a file alone
    return static_cast<unsigned long long>(size) + recordSize > maxsize;
}

}  // namespace

bool appendRecord(const std::string& path, const std::string& record, const FileLimits& limits) {
    std::lock_guard<std::mutex> serialized(g_writeMutex);
    FileDescriptor file(-1);
    off_t size = 0;
    if (!openLocked(path, file, &size)) return false;
    if (wouldPassLimit(size, record.size(), limits.maxsize)) {
        // Renaming under the lock: a process waiting on the old file sees
        // that it is no longer at path and opens the new one.
        rotate(path, limits.rotation);
        if (!openLocked(path, file, &size)) return false;
    }
    if (plinth::os::writeAll(file.get(), record.data(), record.size())) return true;
    // A full disk must not leave half a record behind.
    const int truncated = ftruncate(file.get(), size);
    (void)truncated;
    return false;
}

}  // namespace tovkel
