// The file-system lock primitive: a directory at the lock path, holding a
// record of its holder so that the lock of a holder that died can be broken.
// A lock comes and goes whole: it is made under a name of its own with its
// record inside and renamed into place, and released by renaming it away
// before it is emptied, so that a holder killed at any moment leaves either
// its lock with its record or a leftover beside it that no one waits for.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <new>
#include <string>

#include "plinth/os_depend.h"
#include "plinth/os_shared.h"
#include "plinth/path_text.h"

namespace plinth {
namespace os {
namespace {

// The lock directory's record of its holder, "<pid> <start time> <pid
// namespace>". Older releases wrote it under the draft name and renamed it
// into a lock directory made empty; such a lock may still hold the draft.
constexpr char kHolderRecord[] = "holder";
constexpr char kHolderRecordDraft[] = ".holder.new";

// Directories beside the lock, named ".<hash of the lock's name><mark><random>"
// (bounded in length whatever the lock's name): one being made ready to become
// the lock, and a lock released or broken, being emptied.
constexpr char kTakingMark[] = ".taking-";
constexpr char kReleasedMark[] = ".released-";
constexpr size_t kSideDigits = 16;

// A lock directory without a record is stranded once it is this old: a lock
// comes into place with its record, so it was left by a holder killed while it
// took or released the lock in place (an older release, or a file system
// without RENAME_NOREPLACE).
constexpr long long kStrandedAfterSeconds = 5;
// A leftover beside the locks is removed once it is this old and no one holds
// it, so that a taker or a releaser of this moment is never disturbed.
constexpr long long kLeftoverAfterSeconds = 2;

struct HolderIdentity {
    long pid = 0;
    unsigned long long startTime = 0;
    std::string pidNamespace;
};

std::string recordPath(const std::string& lockPath, const char* name) {
    return lockPath + "/" + name;
}

void appendHexDigits(std::string& text, unsigned long long value) {
    static const char kDigits[] = "0123456789abcdef";
    for (int shift = 4 * static_cast<int>(kSideDigits - 1); shift >= 0; shift -= 4) {
        text += kDigits[(value >> shift) & 0xF];
    }
}

// A fresh, unpredictable name beside the lock at lockPath.
bool sideName(const std::string& lockPath, const char* mark, std::string& side) {
    unsigned long long random = 0;
    if (!randomBytes(reinterpret_cast<unsigned char*>(&random), sizeof random)) return false;
    side = directoryOf(lockPath) + "/.";
    appendHexDigits(side, fnv1a64(fileNameOf(lockPath)));
    side += mark;
    appendHexDigits(side, random);
    return true;
}

bool isHexDigits(const std::string& text, size_t start, size_t count) {
    return text.size() >= start + count &&
           text.find_first_not_of("0123456789abcdef", start) >= start + count;
}

// A name sideName gives, for any lock.
bool isSideName(const std::string& name) {
    if (name.empty() || name[0] != '.' || !isHexDigits(name, 1, kSideDigits)) return false;
    for (const char* mark : {kTakingMark, kReleasedMark}) {
        const size_t length = strlen(mark);
        if (name.size() == 1 + kSideDigits + length + kSideDigits &&
            name.compare(1 + kSideDigits, length, mark) == 0 &&
            isHexDigits(name, 1 + kSideDigits + length, kSideDigits)) {
            return true;
        }
    }
    return false;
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

// The record of this process, written whole into a directory no one else
// looks at yet.
bool writeHolderRecord(int directory) {
    unsigned long long startTime = 0;
    if (!startTimeOf("self", &startTime)) return false;
    const std::string text = std::to_string(getpid()) + " " + std::to_string(startTime) + " " +
                             pidNamespaceOf("self") + "\n";
    FileDescriptor file(openat(directory, kHolderRecord,
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    return file.get() >= 0 && writeAll(file.get(), text.data(), text.size()) && file.close();
}

bool readHolderRecord(const std::string& lockPath, std::string& record) {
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

// What a lock directory holds: its record alone, no record at all (empty, or
// an older release's draft only), or something else, which is never removed.
enum class LockContents { kRecord, kNoRecord, kOther };

LockContents contentsOf(const std::string& lockPath) {
    DIR* listing = opendir(lockPath.c_str());
    if (listing == nullptr) return LockContents::kOther;
    bool record = false;
    bool other = false;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == kHolderRecord) {
            record = true;
        } else if (name != "." && name != ".." && name != kHolderRecordDraft) {
            other = true;
        }
    }
    closedir(listing);
    if (other) return LockContents::kOther;
    return record ? LockContents::kRecord : LockContents::kNoRecord;
}

long long secondsSinceModified(const struct stat& info) {
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) - static_cast<long long>(info.st_mtim.tv_sec);
}

// Empties and removes a directory that is no lock (any more); directory is it, open.
void removeSideDirectory(int directory, const std::string& path) {
    unlinkat(directory, kHolderRecord, 0);
    unlinkat(directory, kHolderRecordDraft, 0);
    rmdir(path.c_str());
}

// Takes a lock a holder died with, or a stranded one, off its path: renamed
// away at once, then emptied. False when it could not be moved.
bool takeAway(const std::string& lockPath) {
    std::string released;
    if (!sideName(lockPath, kReleasedMark, released)) return false;
    if (rename(lockPath.c_str(), released.c_str()) != 0) return false;
    FileDescriptor directory(
        open(released.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.get() >= 0) removeSideDirectory(directory.get(), released);
    return true;
}

// Removes what takers and releasers killed on the way left beside the locks:
// old enough, and held by no one (a live taker or releaser holds a flock on
// its directory until it is done with it).
void sweepLeftovers(const std::string& parent) {
    const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return;
    DIR* listing = fdopendir(parentFd);
    if (listing == nullptr) {
        ::close(parentFd);
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (!isSideName(name)) continue;
        FileDescriptor side(
            openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened, named;
        if (side.get() < 0 || fstat(side.get(), &opened) != 0 || opened.st_uid != geteuid() ||
            secondsSinceModified(opened) < kLeftoverAfterSeconds ||
            flock(side.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        if (fstatat(parentFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            removeSideDirectory(side.get(), parent + "/" + name);
        }
    }
    closedir(listing);
}

// Where the rename into place cannot refuse to replace (a file system without
// RENAME_NOREPLACE), as older releases did: mkdir, then the record.
LockAttempt createLockInPlace(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0) {
        return errno == EEXIST ? LockAttempt::kBusy : LockAttempt::kFailed;
    }
    FileDescriptor directory(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.get() < 0 || !writeHolderRecord(directory.get())) {
        // A lock without a record would be taken for stranded: give it up.
        if (directory.get() >= 0) unlinkat(directory.get(), kHolderRecord, 0);
        rmdir(path.c_str());
        return LockAttempt::kFailed;
    }
    return LockAttempt::kAcquired;
}

LockAttempt createLock(const std::string& path) {
    std::string taking;
    if (!sideName(path, kTakingMark, taking)) return LockAttempt::kFailed;
    if (mkdir(taking.c_str(), 0700) != 0) return LockAttempt::kFailed;
    // Held from here until the directory is the lock, or is removed: a sweeper
    // leaves it alone.
    FileDescriptor directory(open(taking.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.get() < 0) {
        rmdir(taking.c_str());
        return LockAttempt::kFailed;
    }
    if (flock(directory.get(), LOCK_EX | LOCK_NB) != 0) {
        // Taken for a leftover by a sweeper in between: it removes it.
        return LockAttempt::kBusy;
    }
    if (!writeHolderRecord(directory.get())) {
        removeSideDirectory(directory.get(), taking);
        return LockAttempt::kFailed;
    }
    if (renameat2(AT_FDCWD, taking.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        return LockAttempt::kAcquired;
    }
    const int error = errno;
    removeSideDirectory(directory.get(), taking);
    if (error == EEXIST || error == ENOTEMPTY) return LockAttempt::kBusy;
    if (error == EINVAL || error == ENOSYS) return createLockInPlace(path);
    return LockAttempt::kFailed;
}

}  // namespace

LockAttempt tryCreateLock(const char* path) {
    try {
        const LockAttempt attempt = createLock(path);
        if (attempt == LockAttempt::kAcquired) sweepLeftovers(directoryOf(path));
        return attempt;
    } catch (const std::bad_alloc&) {
        return LockAttempt::kFailed;
    }
}

void removeLock(const char* path) {
    try {
        const std::string lockPath(path);
        // Held until the lock is emptied, so that no sweeper takes the renamed
        // lock for a leftover while this release is still at work on it.
        FileDescriptor directory(open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (directory.get() >= 0) flock(directory.get(), LOCK_EX);
        std::string released;
        if (directory.get() >= 0 && sideName(lockPath, kReleasedMark, released) &&
            rename(path, released.c_str()) == 0) {
            removeSideDirectory(directory.get(), released);
            return;
        }
        unlink(recordPath(lockPath, kHolderRecord).c_str());
    } catch (const std::bad_alloc&) {
        // rmdir below fails on the record left: the lock stays, as for any holder.
    }
    rmdir(path);
}

bool breakLockOfGoneHolder(const char* path, long* holderPid) noexcept {
    try {
        const std::string lockPath(path);
        struct stat seen;
        if (lstat(path, &seen) != 0 || !S_ISDIR(seen.st_mode)) return false;
        // Gone: a record of a dead holder, or no record and old enough that
        // no taker of an older release is still about to write one.
        std::string record;
        HolderIdentity holder;
        const LockContents contents = contentsOf(lockPath);
        if (contents == LockContents::kRecord) {
            if (!readHolderRecord(lockPath, record) || !parseHolderRecord(record, holder) ||
                !holderIsGone(holder)) {
                return false;
            }
        } else if (contents != LockContents::kNoRecord ||
                   secondsSinceModified(seen) < kStrandedAfterSeconds) {
            return false;
        }
        // One breaker at a time for the directory of locks: the lock judged
        // gone is still the one at path, as it was, when it is taken away.
        const std::string parent = directoryOf(lockPath);
        FileDescriptor locks(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (locks.get() < 0 || flock(locks.get(), LOCK_EX) != 0) return false;
        struct stat now;
        if (lstat(path, &now) != 0 || now.st_dev != seen.st_dev || now.st_ino != seen.st_ino ||
            contentsOf(lockPath) != contents) {
            return false;
        }
        if (contents == LockContents::kRecord) {
            std::string again;
            if (!readHolderRecord(lockPath, again) || again != record) return false;
        } else if (secondsSinceModified(now) < kStrandedAfterSeconds) {
            return false;
        }
        if (!takeAway(lockPath)) return false;
        *holderPid = contents == LockContents::kRecord ? holder.pid : -1;
        return true;
    } catch (...) {
        return false;
    }
}
}  // namespace os
}  // namespace plinth
