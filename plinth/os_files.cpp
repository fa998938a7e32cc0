// Files and directories: what stands at a path, directory chains, whole
// reads, and the atomic replacement of a file.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <memory>
#include <new>

#include "plinth/bounded_copy.h"
#include "plinth/os_depend.h"
#include "plinth/os_shared.h"
#include "plinth/path_text.h"

namespace plinth {
namespace os {
namespace {

bool isDirectory(const char* path) { return pathKind(path) == PathKind::kDirectory; }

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
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
            if (length >= 0) errno = ENAMETOOLONG;
            return false;
        }
        const std::string link(target, static_cast<size_t>(length));
        current = link[0] == '/' ? link : directoryOf(current) + "/" + link;
    }
    errno = ELOOP;  // a loop of links
    return false;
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

namespace {

// The save itself; *error is set at the step that fails, before any clean-up
// can change errno.
bool replaceFile(const char* path, const char* data, size_t size, int* error) {
    const auto failed = [error] {
        *error = errno;
        return false;
    };
    std::string target;
    if (!resolveLinks(path, target)) return failed();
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
    if (fd.get() < 0) return failed();
    errno = 0;
    const bool written = (!replacing || takeOverAttributes(fd.get(), existing)) &&
                         writeAll(fd.get(), data, size) && fsync(fd.get()) == 0 &&
                         rename(temporary.c_str(), target.c_str()) == 0;
    if (!written) {
        failed();
        unlink(temporary.c_str());
        return false;
    }
    syncDirectory(directory);
    return true;
}

}  // namespace

bool writeFileAtomically(const char* path, const char* data, size_t size, int* error) noexcept {
    int failure = 0;
    bool saved = false;
    try {
        saved = replaceFile(path, data, size, &failure);
    } catch (const std::bad_alloc&) {
        failure = ENOMEM;
    } catch (...) {
        failure = EIO;
    }
    // A step that failed without an error number (a write that wrote nothing).
    if (!saved && failure == 0) failure = EIO;
    if (error != nullptr) *error = saved ? 0 : failure;
    return saved;
}

void copyErrorText(int error, char* out, size_t outSize) noexcept {
    if (outSize == 0) return;
    char buffer[256];
    // The GNU strerror_r: the text may be in buffer or a static string.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    detail::boundedCopy(out, text != nullptr ? text : "", outSize);
}

void createParentDirectories(const char* path) noexcept {
    try {
        const std::string directory(path, detail::directoryPartLength(path, strlen(path)));
        if (!directory.empty()) createDirectories(directory.c_str(), 0777);
    } catch (const std::bad_alloc&) {
        // The lock attempt that follows reports the missing directory.
    }
}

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
}  // namespace os
}  // namespace plinth
