// Named locks as the layers above use them: the results by name, and whether
// an acquisition broke the lock of a holder that had died.
#ifndef ZORVIK_PLINTH_NAMED_LOCK_H
#define ZORVIK_PLINTH_NAMED_LOCK_H

namespace plinth {

// The results of multi_thread_lock.
enum class LockResult : int { kHeld = 0, kTimedOut = 1, kNotSetUp = 2, kBadParameter = 3 };

// "held", "timed out", "not set up", "bad parameter"; "unknown" for other values.
const char* lockResultName(int result);

namespace detail {

// multi_thread_lock that also reports a lock it broke: *brokenHolder is then
// the process id of the dead holder, -1 for a stranded lock without a record,
// else 0.
LockResult lockNamed(const char* lockPath, void** handle, unsigned int timeoutMs,
                     long* brokenHolder);

}  // namespace detail
}  // namespace plinth

#endif
