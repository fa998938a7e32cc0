#include "log_file.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "plinth/os_depend.h"

namespace tovkel {
namespace {

using Clock = std::chrono::steady_clock;
using plinth::os::FileDescriptor;

// The record's path field holds at most this much, its terminator included.
constexpr size_t kMaxPathSize = 260;

// How long a rotation waits for another process's lock on the file; then the
// record is appended without rotating.
constexpr std::chrono::milliseconds kRotationWait(20);
constexpr std::chrono::milliseconds kRotationPause(1);
// After a wait that timed out, rotations rest for a while: a process that
// keeps the file locked must not cost every log call the whole wait.
constexpr std::chrono::milliseconds kRotationRest(1000);

// One thread of the process rotates at a time; the others append meanwhile
// rather than wait.
std::mutex g_rotating;
std::atomic<Clock::rep> g_rotationRestsUntil{0};

bool wouldPassLimit(unsigned long long size, size_t recordSize, unsigned long long maxsize) {
    if (maxsize == 0 || size == 0)
        return false;  // a record larger than maxsize starts a file alone
    return size + recordSize > maxsize;
}

std::string numbered(const std::string& path, int index) {
    return path + "." + std::to_string(index);
}

// path -> path.1 -> ... -> path.N; the oldest beyond N is removed. Only the
// run of existing numbered files is visited, so a large N costs nothing.
void rotate(const std::string& path, int rotation) {
    if (rotation <= 0) {
        plinth::os::removePath(path.c_str());
        return;
    }
    int existing = 0;
    while (existing < rotation && plinth::os::pathExists(numbered(path, existing + 1).c_str())) {
        ++existing;
    }
    if (existing == rotation) {
        plinth::os::removePath(numbered(path, rotation).c_str());
        --existing;
    }
    for (int index = existing; index >= 1; --index) {
        plinth::os::renamePath(numbered(path, index).c_str(), numbered(path, index + 1).c_str());
    }
    plinth::os::renamePath(path.c_str(), numbered(path, 1).c_str());
}

bool lockWithinBound(int fd) {
    const Clock::time_point deadline = Clock::now() + kRotationWait;
    for (;;) {
        switch (plinth::os::tryLockOpenFile(fd)) {
        case plinth::os::LockAttempt::kAcquired: return true;
        case plinth::os::LockAttempt::kFailed: return false;
        case plinth::os::LockAttempt::kBusy: break;
        }
        if (Clock::now() >= deadline) {
            g_rotationRestsUntil.store((Clock::now() + kRotationRest).time_since_epoch().count());
            return false;
        }
        std::this_thread::sleep_for(kRotationPause);
    }
}

// Rotates the full file open as fd, unless another thread or process is at
// it or has done it. True when path may now name a new file.
bool rotateWhenFull(const std::string& path, int fd, size_t recordSize, const FileLimits& limits) {
    if (Clock::now().time_since_epoch().count() < g_rotationRestsUntil.load()) return false;
    std::unique_lock<std::mutex> rotating(g_rotating, std::try_to_lock);
    if (!rotating.owns_lock() || !lockWithinBound(fd)) return false;
    // Under the lock: another process may have rotated since we opened.
    unsigned long long size = 0;
    const bool stillHere = plinth::os::pathNamesOpenFile(path.c_str(), fd);
    if (stillHere && plinth::os::openFileSize(fd, &size) &&
        wouldPassLimit(size, recordSize, limits.maxsize)) {
        rotate(path, limits.rotation);
    }
    plinth::os::unlockOpenFile(fd);
    return true;
}

// The last log file appended to, kept open so that the next record to the
// same path costs a look at the path instead of an open and a close. It is
// used only while the path still names that very file, unchanged in owner
// and permissions, and while the descriptor still is that file: a rotation,
// a replacement or a host that closed the descriptor sends the record the
// way of a first one. Appends share the lock; only a swap holds it alone.
// Nobody ever waits for it: whoever finds it taken goes without the kept
// file, so a child forked while another thread held it still logs.
struct KeptFile {
    pthread_rwlock_t lock = PTHREAD_RWLOCK_INITIALIZER;
    char path[kMaxPathSize] = {};
    int fd = -1;
    plinth::os::FileIdentity identity;

    // Closes the descriptor when the plug-in is unloaded. A process that
    // exits while another thread is appending leaves it to the system.
    ~KeptFile() {
        if (pthread_rwlock_trywrlock(&lock) != 0) return;
        forget();
        pthread_rwlock_unlock(&lock);
    }

    // Under the lock held alone. The number is closed only while it still is
    // the file: one the host closed and reused is the host's now.
    void forget() {
        plinth::os::FileIdentity opened;
        if (fd >= 0 && plinth::os::openFileIdentity(fd, &opened) && opened == identity) {
            FileDescriptor closing(fd);
        }
        fd = -1;
    }
};
KeptFile g_kept;

class SharedHold {
public:
    explicit SharedHold(pthread_rwlock_t& lock)
        : lock_(lock), held_(pthread_rwlock_tryrdlock(&lock_) == 0) {}
    ~SharedHold() {
        if (held_) pthread_rwlock_unlock(&lock_);
    }
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;
    bool held() const { return held_; }

private:
    pthread_rwlock_t& lock_;
    bool held_;
};

// Appends through the kept descriptor when it still serves path and the
// record needs no rotation. False when it does not: nothing was written.
bool appendToKeptFile(const char* path, const std::string& record, const FileLimits& limits,
                      bool* written) {
    const SharedHold hold(g_kept.lock);
    if (!hold.held() || g_kept.fd < 0 || std::strcmp(g_kept.path, path) != 0) return false;
    plinth::os::FileIdentity named, opened;
    unsigned long long size = 0;
    if (!plinth::os::ownRegularFileAt(path, &named, &size) || named != g_kept.identity ||
        !plinth::os::openFileIdentity(g_kept.fd, &opened) || opened != g_kept.identity ||
        wouldPassLimit(size, record.size(), limits.maxsize)) {
        return false;
    }
    *written = plinth::os::appendInOneWrite(g_kept.fd, record.data(), record.size());
    return true;
}

// Keeps fd, just appended to through path, for the next record; closes the
// descriptor kept before. Left to close when others are appending meanwhile.
void keep(const char* path, FileDescriptor& file) {
    plinth::os::FileIdentity identity;
    if (std::strlen(path) >= sizeof g_kept.path ||
        !plinth::os::openFileIdentity(file.get(), &identity) ||
        pthread_rwlock_trywrlock(&g_kept.lock) != 0) {
        return;
    }
    g_kept.forget();
    g_kept.fd = file.release();
    g_kept.identity = identity;
    std::strcpy(g_kept.path, path);
    pthread_rwlock_unlock(&g_kept.lock);
}

}  // namespace

bool appendRecord(const char* path, const std::string& record, const FileLimits& limits) {
    bool written = false;
    if (appendToKeptFile(path, record, limits, &written)) return written;
    unsigned long long size = 0;
    FileDescriptor file(plinth::os::openLogFile(path, &size));
    if (file.get() < 0) return false;
    // The rotation locks a descriptor of its own: a kept one may be shared
    // with a forked process, and a lock on it would not keep that one out.
    if (wouldPassLimit(size, record.size(), limits.maxsize) &&
        rotateWhenFull(path, file.get(), record.size(), limits)) {
        file.reset(plinth::os::openLogFile(path, &size));
        if (file.get() < 0) return false;
    }
    // O_APPEND puts the record at the end whoever else writes: no lock is needed.
    if (!plinth::os::appendInOneWrite(file.get(), record.data(), record.size())) return false;
    keep(path, file);
    return true;
}

}  // namespace tovkel
