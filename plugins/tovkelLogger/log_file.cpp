#include "log_file.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "zv_plinth/os_depend.h"

namespace tovkel {
namespace {

using Clock = std::chrono::steady_clock;
using plinth::os::FileDescriptor;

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

}  // namespace

bool appendRecord(const std::string& path, const std::string& record, const FileLimits& limits) {
    unsigned long long size = 0;
    FileDescriptor file(plinth::os::openLogFile(path.c_str(), &size));
    if (file.get() < 0) return false;
    if (wouldPassLimit(size, record.size(), limits.maxsize) &&
        rotateWhenFull(path, file.get(), record.size(), limits)) {
        file.reset(plinth::os::openLogFile(path.c_str(), &size));
        if (file.get() < 0) return false;
    }
    // O_APPEND puts the record at the end whoever else writes: no lock is needed.
    return plinth::os::appendInOneWrite(file.get(), record.data(), record.size());
}

}  // namespace tovkel
