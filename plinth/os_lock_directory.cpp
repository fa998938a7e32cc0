// The file-system lock primitive: a directory at the lock path, holding a
// record of its holder so that the lock of a holder that died can be broken.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>

#include "plinth/os_depend.h"
#include "plinth/path_text.h"

namespace plinth {
namespace os {
namespace {

// The lock directory's record of its holder, "<pid> <start time> <pid
// namespace>": written under a temporary name and renamed, so that a waiter
// reads a whole record or none.
constexpr char kHolderRecord[] = "holder";
constexpr char kHolderRecordDraft[] = ".holder.new";

struct HolderIdentity {
    long pid = 0;
    unsigned long long startTime = 0;
    std::string pidNamespace;
};

std::string recordPath(const char* lockPath, const char* name) {
    return std::string(lockPath) + "/" + name;
}

std::string pidNamespaceOf(const std::string& process) {
    char link[128];
    const ssize_t length = readlink(("/proc/" + process + "/ns/pid").c_str(), link, sizeof link);
    return length > 0 && static_cast<size_t>(length) < sizeof link
               ? std::string(link, static_cast<size_t>(length))
               : std::string();
}

// The start time (clock ticks after boot) of a process, from /proc; false
// when there is no such process or it has died and waits to be reaped.
bool startTimeOf(const std::string& process, unsigned long long* startTime) {
    std::string stat;
    if (!readRegularFile(("/proc/" + process + "/stat").c_str(), 4096, stat)) return false;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) return false;
    const char state = stat[nameEnd + 2];
    if (state == 'Z' || state == 'X') return false;
    const char* field = stat.c_str() + nameEnd + 2;
    for (int skip = 0; skip < 19 && field != nullptr; ++skip) {  // state is field 3, start 22
        field = strchr(field, ' ');
        if (field != nullptr) ++field;
    }
    if (field == nullptr) return false;
    char* end = nullptr;
    *startTime = strtoull(field, &end, 10);
    return end != field;
}

void writeHolderRecord(const char* lockPath) {
    unsigned long long startTime = 0;
    if (!startTimeOf("self", &startTime)) return;
    const std::string text = std::to_string(getpid()) + " " + std::to_string(startTime) + " " +
                             pidNamespaceOf("self") + "\n";
    const std::string draft = recordPath(lockPath, kHolderRecordDraft);
    FileDescriptor file(
        open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.get() < 0) return;
    const bool written = writeAll(file.get(), text.data(), text.size()) && file.close();
    if (!written || rename(draft.c_str(), recordPath(lockPath, kHolderRecord).c_str()) != 0) {
        unlink(draft.c_str());
    }
}

bool readHolderRecord(const char* lockPath, std::string& record) {
    return readRegularFile(recordPath(lockPath, kHolderRecord).c_str(), 256, record);
}

bool parseHolderRecord(const std::string& record, HolderIdentity& holder) {
    char* end = nullptr;
    holder.pid = strtol(record.c_str(), &end, 10);
    if (end == record.c_str() || *end != ' ' || holder.pid <= 0) return false;
    const char* start = end + 1;
    holder.startTime = strtoull(start, &end, 10);
    if (end == start || *end != ' ') return false;
    const size_t newline = record.find('\n');
    if (newline == std::string::npos) return false;
    const size_t namespaceStart = static_cast<size_t>(end + 1 - record.c_str());
    holder.pidNamespace = record.substr(namespaceStart, newline - namespaceStart);
    return !holder.pidNamespace.empty();
}

// Gone: no process with that id, or one started at another time (the id was
// reused), or one that died. A holder in another pid namespace cannot be
// looked up from here and counts as alive.
bool holderIsGone(const HolderIdentity& holder) {
    if (holder.pidNamespace != pidNamespaceOf("self")) return false;
    unsigned long long startTime = 0;
    return !startTimeOf(std::to_string(holder.pid), &startTime) || startTime != holder.startTime;
}

// The lock directory holds the record and nothing else that would stop its removal.
bool holdsOnlyItsRecord(const char* lockPath) {
    DIR* listing = opendir(lockPath);
    if (listing == nullptr) return false;
    bool onlyRecord = true;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != kHolderRecord) onlyRecord = false;
    }
    closedir(listing);
    return onlyRecord;
}

}  // namespace

LockAttempt tryCreateLock(const char* path) {
    if (mkdir(path, 0700) != 0) return errno == EEXIST ? LockAttempt::kBusy : LockAttempt::kFailed;
    try {
        writeHolderRecord(path);
    } catch (const std::bad_alloc&) {
        // Held without a record: such a lock is waited for, never broken.
    }
    return LockAttempt::kAcquired;
}

void removeLock(const char* path) {
    try {
        unlink(recordPath(path, kHolderRecord).c_str());
    } catch (const std::bad_alloc&) {
        // rmdir below fails on the record left: the lock stays, as for any holder.
    }
    rmdir(path);
}

bool breakLockOfGoneHolder(const char* path, long* holderPid) noexcept {
    try {
        std::string record;
        HolderIdentity holder;
        if (!readHolderRecord(path, record) || !parseHolderRecord(record, holder) ||
            !holderIsGone(holder)) {
            return false;
        }
        // One breaker at a time for the directory of locks: the lock judged
        // stale is still the one at path when it is removed.
        const std::string parent(path, detail::directoryPartLength(path, strlen(path)));
        FileDescriptor locks(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (locks.get() < 0 || flock(locks.get(), LOCK_EX) != 0) return false;
        std::string again;
        if (!readHolderRecord(path, again) || again != record || !holdsOnlyItsRecord(path)) {
            return false;
        }
        unlink(recordPath(path, kHolderRecord).c_str());
        if (rmdir(path) != 0) return false;
        *holderPid = holder.pid;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace os
}  // namespace plinth
