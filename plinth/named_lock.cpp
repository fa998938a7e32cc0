// Named locks between threads and processes: the lock is a directory at the
// lock path, so every holder that computes the same path is excluded alike.
#include "plinth/named_lock.h"

#include <cassert>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "plinth/os_depend.h"
#include "plinth/utf8_validity.h"
#include "zorvik/plinth.hpp"

namespace plinth {
namespace {

// What a lock handle points to: the path of the lock it holds.
class LockObject {
public:
    static LockObject* create(const char* path) {
        const size_t size = std::strlen(path) + 1;
        char* copy = new (std::nothrow) char[size];
        if (!copy) return nullptr;
        std::memcpy(copy, path, size);
        LockObject* lock = new (std::nothrow) LockObject(copy);
        if (!lock) delete[] copy;
        return lock;
    }
    ~LockObject() { delete[] path_; }
    LockObject(const LockObject&) = delete;
    LockObject& operator=(const LockObject&) = delete;

    const char* path() const { return path_; }

private:
    explicit LockObject(char* path) : path_(path) {}
    char* path_;
};

struct ResultName {
    LockResult result;
    const char* name;
};
constexpr ResultName kResultNames[] = {
    {LockResult::kHeld, "held"},
    {LockResult::kTimedOut, "timed out"},
    {LockResult::kNotSetUp, "not set up"},
    {LockResult::kBadParameter, "bad parameter"},
};

// Tries until the deadline, the first attempt included. The deadline is kept
// on the monotonic clock so that a change of the wall clock cannot stretch or
// cut the wait. A lock whose recorded holder has died is broken and tried
// again at once.
LockResult waitForLock(const LockObject& lock, unsigned int timeoutMs, long* brokenHolder) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::chrono::milliseconds pause(timeoutMs / 10);
    while (Clock::now() < deadline) {
        switch (os::tryCreateLock(lock.path())) {
        case os::LockAttempt::kAcquired: return LockResult::kHeld;
        case os::LockAttempt::kFailed: return LockResult::kNotSetUp;
        case os::LockAttempt::kBusy:
            if (os::breakLockOfGoneHolder(lock.path(), brokenHolder)) break;
            std::this_thread::sleep_for(pause);
            break;
        }
    }
    return LockResult::kTimedOut;
}

}  // namespace

const char* lockResultName(int result) {
    for (const ResultName& entry : kResultNames) {
        if (static_cast<int>(entry.result) == result) return entry.name;
    }
    return "unknown";
}

namespace detail {

LockResult lockNamed(const char* lockPath, void** handle, unsigned int timeoutMs,
                     long* brokenHolder) {
    *brokenHolder = 0;
    if (!lockPath || !handle) return LockResult::kBadParameter;
    if (!isValidUtf8(lockPath)) return LockResult::kNotSetUp;
    os::createParentDirectories(lockPath);
    LockObject* lock = LockObject::create(lockPath);
    if (!lock) return LockResult::kNotSetUp;
    const LockResult result = waitForLock(*lock, timeoutMs, brokenHolder);
    if (result == LockResult::kHeld) {
        *handle = lock;
    } else {
        delete lock;
    }
    return result;
}

}  // namespace detail

int multi_thread_lock(const char* lockPath, void** handle, unsigned int timeoutMs) {
    long brokenHolder = 0;
    return static_cast<int>(detail::lockNamed(lockPath, handle, timeoutMs, &brokenHolder));
}

bool multi_thread_unlock(void* const& handle) {
    if (handle) {
        LockObject* lock = static_cast<LockObject*>(handle);
        assert(lock->path() != nullptr);
        os::removeLock(lock->path());
        delete lock;
    }
    return true;
}

// Kept for callers of the older interface; the named lock above already
// excludes other processes.
int multi_process_lock(const char*, void**, unsigned int) { return 0; }
bool multi_process_unlock(void* const&) { return true; }
void* create_multi_thread_mutex(const char*) { return nullptr; }
int delete_multi_thread_mutex(void*&) { return 0; }

}  // namespace plinth
