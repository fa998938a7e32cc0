#include "plinth/os_depend.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <memory>
#include <new>
#include <vector>

#include "plinth/bounded_copy.h"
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

// 64-bit FNV-1a: the same name gives the same value in every process.
unsigned long long fnv1a64(const std::string& text) {
    unsigned long long hash = 14695981039346656037ULL;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    return hash;
}

bool isDirectory(const char* path) { return pathKind(path) == PathKind::kDirectory; }

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void appendHex(std::string& text, unsigned long long value, int digits) {
    static const char kDigits[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        text += kDigits[(value >> shift) & 0xF];
    }
}

// The file a save writes: symbolic links followed to the file they finally
// name, which need not exist yet, so that the link itself stays.
bool resolveLinks(const std::string& path, std::string& resolved) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            resolved = current;
            return true;
        }
        char target[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return false;
        const std::string link(target, static_cast<size_t>(length));
        current = link[0] == '/' ? link : directoryOf(current) + "/" + link;
    }
    return false;  // a loop of links
}

// Temporary files of a save lie beside the target as
// ".zv-<hash of the target's name>-<random>.tmp": bounded in length whatever
// the target's name, unpredictable, and known as the target's by the next save.
constexpr char kTemporarySuffix[] = ".tmp";
constexpr int kRandomDigits = 16;

std::string temporaryStem(const std::string& target) {
    std::string stem = ".zv-";
    appendHex(stem, fnv1a64(fileNameOf(target)), 16);
    stem += '-';
    return stem;
}

bool isTemporaryOf(const std::string& name, const std::string& stem) {
    const size_t suffixLength = sizeof kTemporarySuffix - 1;
    return name.size() == stem.size() + kRandomDigits + suffixLength &&
           name.compare(0, stem.size(), stem) == 0 &&
           name.compare(name.size() - suffixLength, suffixLength, kTemporarySuffix) == 0;
}

// A save holds an exclusive flock on its temporary file from its creation
// until the rename; one nobody holds was left by a save that died.
void removeLeftoverTemporaries(const std::string& directory, const std::string& stem) {
    const int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd < 0) return;
    // Closed on every way out, a failed allocation's exception included.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(fdopendir(directoryFd), closedir);
    if (listing == nullptr) {
        ::close(directoryFd);
        return;
    }
    while (const dirent* entry = readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (!isTemporaryOf(name, stem)) continue;
        FileDescriptor file(openat(directoryFd, name.c_str(),
                                   O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        struct stat opened, named;
        if (file.get() < 0 || fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_uid != geteuid() || flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        if (fstatat(directoryFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(opened, named)) {
            unlinkat(directoryFd, name.c_str(), 0);
        }
    }
}

// A new file beside the target that nobody else has opened (O_EXCL), locked
// as a live save's. mode never grants more than the target will have.
int createTemporary(const std::string& directory, const std::string& stem, mode_t mode,
                    std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long random = 0;
        if (!randomBytes(reinterpret_cast<unsigned char*>(&random), sizeof random)) return -1;
        name = directory + "/" + stem;
        appendHex(name, random, kRandomDigits);
        name += kTemporarySuffix;
        // The next save of the target must know the file for one of its own.
        assert(isTemporaryOf(fileNameOf(name), stem));
        FileDescriptor fd(
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Another save may have taken the unlocked file for a leftover in
        // between: then it is removed, and a new name is tried.
        struct stat opened, named;
        if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && fstat(fd.get(), &opened) == 0 &&
            lstat(name.c_str(), &named) == 0 && sameFile(opened, named)) {
            const int created = fd.get();
            fd.release();
            return created;
        }
    }
    return -1;
}

// Owner and group of the replaced file where the process may keep them (the
// group alone otherwise), then its mode: chown clears set-user-ID bits.
bool takeOverAttributes(int fd, const struct stat& target) {
    if (fchown(fd, target.st_uid, target.st_gid) != 0) {
        const int groupOnly = fchown(fd, static_cast<uid_t>(-1), target.st_gid);
        (void)groupOnly;
    }
    return fchmod(fd, target.st_mode & 07777) == 0;
}

void syncDirectory(const std::string& directory) {
    FileDescriptor fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) fsync(fd.get());
}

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

PathKind pathKind(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0) return PathKind::kMissing;
    return S_ISDIR(info.st_mode) ? PathKind::kDirectory : PathKind::kOther;
}

bool pathExists(const char* path) { return access(path, F_OK) == 0; }

bool fileSize(const char* path, unsigned long long* size) {
    struct stat info;
    if (stat(path, &info) != 0 || info.st_size < 0) return false;
    *size = static_cast<unsigned long long>(info.st_size);
    return true;
}

bool createDirectories(const char* path, mode_t mode) {
    if (mkdir(path, mode) == 0) return true;
    if (errno == EEXIST) return isDirectory(path);
    if (errno != ENOENT) return false;
    // An ancestor is missing: make the chain above, then this one.
    const size_t length = strlen(path);
    const size_t parentLength = detail::directoryPartLength(path, length);
    if (parentLength == 0 || parentLength >= length) return false;
    try {
        const std::string parent(path, parentLength);
        if (!createDirectories(parent.c_str(), mode)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return (mkdir(path, mode) == 0 || errno == EEXIST) && isDirectory(path);
}

void FileDescriptor::reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int FileDescriptor::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool FileDescriptor::close() noexcept {
    assert(fd_ >= 0);
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

namespace {

// A file changed in any way differs in one of these.
FileVersion versionOf(const struct stat& info) {
    FileVersion version;
    version.device = static_cast<unsigned long long>(info.st_dev);
    version.inode = static_cast<unsigned long long>(info.st_ino);
    version.size = static_cast<unsigned long long>(info.st_size);
    version.modifiedSeconds = static_cast<long long>(info.st_mtim.tv_sec);
    version.modifiedNanoseconds = info.st_mtim.tv_nsec;
    version.changedSeconds = static_cast<long long>(info.st_ctim.tv_sec);
    version.changedNanoseconds = info.st_ctim.tv_nsec;
    return version;
}

}  // namespace

bool readRegularFile(const char* path, size_t maxSize, std::string& content,
                     FileVersion* version) noexcept {
    try {
        // Non-blocking: the open must not wait on a FIFO or a terminal either.
        FileDescriptor file(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        struct stat info;
        if (file.get() < 0 || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            static_cast<unsigned long long>(info.st_size) > maxSize) {
            return false;
        }
        content.clear();
        content.reserve(static_cast<size_t>(info.st_size));
        char chunk[65536];
        for (;;) {
            const ssize_t got = read(file.get(), chunk, sizeof chunk);
            if (got == 0) {
                assert(content.size() <= maxSize);
                if (version != nullptr) *version = versionOf(info);
                return true;
            }
            if (got < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            // A file that grows while it is read is held to the same bound.
            if (static_cast<size_t>(got) > maxSize - content.size()) return false;
            content.append(chunk, static_cast<size_t>(got));
        }
    } catch (...) {
        return false;
    }
}

bool writeFileAtomically(const char* path, const char* data, size_t size) noexcept {
    try {
        std::string target;
        if (!resolveLinks(path, target)) return false;
        const std::string directory = directoryOf(target);
        const std::string stem = temporaryStem(target);
        removeLeftoverTemporaries(directory, stem);
        struct stat existing;
        const bool replacing = stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
        // A replaced file's data is readable by no one who could not read it
        // before: the temporary file starts as its owner's alone. A new file
        // gets 0666 less the umask.
        const mode_t mode = replacing ? existing.st_mode & 0700 : 0666;
        std::string temporary;
        FileDescriptor fd(createTemporary(directory, stem, mode, temporary));
        if (fd.get() < 0) return false;
        const bool written = (!replacing || takeOverAttributes(fd.get(), existing)) &&
                             writeAll(fd.get(), data, size) && fsync(fd.get()) == 0 &&
                             rename(temporary.c_str(), target.c_str()) == 0;
        if (!written) {
            unlink(temporary.c_str());
            return false;
        }
        syncDirectory(directory);
        return true;
    } catch (...) {
        return false;
    }
}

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

void createParentDirectories(const char* path) noexcept {
    try {
        const std::string directory(path, detail::directoryPartLength(path, strlen(path)));
        if (!directory.empty()) createDirectories(directory.c_str(), 0777);
    } catch (const std::bad_alloc&) {
        // The lock attempt that follows reports the missing directory.
    }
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

// Files as the log facility watches them.

bool FileVersion::operator==(const FileVersion& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds &&
           changedSeconds == other.changedSeconds && changedNanoseconds == other.changedNanoseconds;
}

FileLookup lookUpFile(const char* path, FileVersion* version) {
    struct stat info;
    if (stat(path, &info) != 0) return FileLookup::kMissing;
    if (!S_ISREG(info.st_mode)) return FileLookup::kOther;
    if (version != nullptr) *version = versionOf(info);
    return FileLookup::kRegular;
}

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
