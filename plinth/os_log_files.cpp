// Files as the log facility watches them and as the logger plug-in appends
// to them and rotates them.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <string>

#include "plinth/os_depend.h"
#include "plinth/os_shared.h"

namespace plinth {
namespace os {

long long wallClockNanoseconds() {
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Log files, as the logger plug-in appends to them.

namespace {

// A look at a log file asks for no time stamps: one that reads the change
// time makes the file system stamp the next write finely, which costs that
// write an update of the inode. The fields left out of info stay zero.
constexpr unsigned int kWithoutTimes =
    STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO | STATX_SIZE;
std::atomic<bool> g_statxMissing{false};

bool statWithoutTimes(int directory, const char* path, int flags, struct stat* info) {
    if (!g_statxMissing.load(std::memory_order_relaxed)) {
        struct statx extended;
        if (statx(directory, path, flags, kWithoutTimes, &extended) == 0) {
            if ((extended.stx_mask & kWithoutTimes) == kWithoutTimes) {
                memset(info, 0, sizeof *info);
                info->st_dev = makedev(extended.stx_dev_major, extended.stx_dev_minor);
                info->st_ino = extended.stx_ino;
                info->st_mode = extended.stx_mode;
                info->st_uid = extended.stx_uid;
                info->st_gid = extended.stx_gid;
                info->st_size = static_cast<off_t>(extended.stx_size);
                return true;
            }
        } else if (errno == ENOSYS || errno == EPERM) {
            // An old kernel, or a sandbox that forbids the call.
            g_statxMissing.store(true, std::memory_order_relaxed);
        } else {
            return false;
        }
    }
    return fstatat(directory, path, info, flags) == 0;
}

int openLogFileOnce(const char* path) {
    // O_NONBLOCK keeps a FIFO without reader from blocking the host; regular
    // files ignore it.
    return open(
        path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
}

}  // namespace

int openLogFile(const char* path, unsigned long long* size) noexcept {
    FileDescriptor file(openLogFileOnce(path));
    if (file.get() < 0 && errno == ENOENT) {
        try {
            const std::string directory = directoryOf(path);
            if (directory == "." || !createDirectories(directory.c_str(), 0700)) return -1;
        } catch (...) {
            return -1;
        }
        file.reset(openLogFileOnce(path));
    }
    struct stat info;
    // A file someone else owns (planted, or shared with another user) is not ours to write.
    if (file.get() < 0 || !statWithoutTimes(file.get(), "", AT_EMPTY_PATH, &info) ||
        !S_ISREG(info.st_mode) || info.st_uid != geteuid() || info.st_size < 0) {
        return -1;
    }
    *size = static_cast<unsigned long long>(info.st_size);
    return file.release();
}

bool openFileSize(int fd, unsigned long long* size) {
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size < 0) return false;
    *size = static_cast<unsigned long long>(info.st_size);
    return true;
}

namespace {

FileIdentity identityOf(const struct stat& info) {
    FileIdentity identity;
    identity.device = static_cast<unsigned long long>(info.st_dev);
    identity.inode = static_cast<unsigned long long>(info.st_ino);
    identity.mode = static_cast<unsigned int>(info.st_mode);
    identity.owner = static_cast<unsigned long>(info.st_uid);
    identity.group = static_cast<unsigned long>(info.st_gid);
    return identity;
}

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && mode == other.mode &&
           owner == other.owner && group == other.group;
}

bool ownRegularFileAt(const char* path, FileIdentity* identity, unsigned long long* size) {
    struct stat info;
    if (!statWithoutTimes(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, &info) || !S_ISREG(info.st_mode) ||
        info.st_uid != geteuid() || info.st_size < 0) {
        return false;
    }
    *identity = identityOf(info);
    *size = static_cast<unsigned long long>(info.st_size);
    return true;
}

bool openFileIdentity(int fd, FileIdentity* identity) {
    struct stat info;
    if (!statWithoutTimes(fd, "", AT_EMPTY_PATH, &info)) return false;
    *identity = identityOf(info);
    return true;
}

bool pathNamesOpenFile(const char* path, int fd) {
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && lstat(path, &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

bool appendInOneWrite(int fd, const char* data, size_t size) noexcept {
    ssize_t written;
    do {
        written = write(fd, data, size);
    } while (written < 0 && errno == EINTR);
    if (written >= 0 && static_cast<size_t>(written) == size) return true;
    if (written <= 0) return false;
    // A full disk or a size limit stopped it half-way. A second write could
    // land behind another writer's record; cutting the part off keeps the file
    // whole records only, unless another record already follows it.
    const off_t end = lseek(fd, 0, SEEK_CUR);
    struct stat info;
    if (end >= written && fstat(fd, &info) == 0 && info.st_size == end) {
        const int truncated = ftruncate(fd, end - written);
        (void)truncated;
    }
    return false;
}

LockAttempt tryLockOpenFile(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return LockAttempt::kAcquired;
    return errno == EWOULDBLOCK || errno == EINTR ? LockAttempt::kBusy : LockAttempt::kFailed;
}

void unlockOpenFile(int fd) { flock(fd, LOCK_UN); }

bool renamePath(const char* from, const char* to) { return rename(from, to) == 0; }

void removePath(const char* path) { unlink(path); }
}  // namespace os
}  // namespace plinth
