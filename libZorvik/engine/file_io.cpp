/*
 * Reads files whole and replaces them through a temporary file. A write passes through
 * createTemporary, writeTemporary, close, rename and syncDirectory in that order, so the new bytes
 * are synced before the target's name leads to them. Both entry points turn exceptions into false.
 */
#include "zv_engine/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace zorvik {
namespace engine {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return fd_; }
    // Gives up the number before closing, so the destructor cannot close it again. The result
    // counts because close may report a late write error.
    bool close() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// write may take fewer bytes than asked, so the loop goes on from where it stopped. Size 0
// succeeds without a call.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// "a/b.xml" gives "a", "/b.xml" gives "/" and "b.xml" gives ".".
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file beside the target that nobody else has opened (O_EXCL); the
// kernel applies the umask to its mode.
int createTemporary(const std::string& target, std::string& name) {
    static std::atomic<unsigned int> counter{0};
    const size_t slash = target.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // With process id 42 and counter 0, "d/a.xml" gives "d/.a.xml.tmp-42-0". The shared directory
    // keeps rename within one file system.
    const std::string stem = target.substr(0, nameStart) + "." + target.substr(nameStart) +
                             ".tmp-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + std::to_string(counter.fetch_add(1));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already in use is worth another number; other errors end the search at once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void syncDirectory(const std::string& directory) {
    FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

bool writeTemporary(int fd, const char* target, const char* data, size_t size) {
    struct stat existing;
    // The mask drops the file type bits: 0100640 becomes 0640. Without a regular file at the
    // target, the mode from open stays.
    if (::stat(target, &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd, existing.st_mode & 07777) != 0)
        return false;
    return writeAll(fd, data, size) && ::fsync(fd) == 0;
}

}  // namespace

bool readWholeFile(const char* path, std::string& contents) noexcept {
    try {
        FileDescriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) return false;
        struct stat status;
        // The size only saves reallocations; the loop reads until read returns 0, whatever fstat
        // said.
        if (::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode))
            contents.reserve(static_cast<size_t>(status.st_size));
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
            if (got == 0) return true;
            if (got < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            contents.append(chunk, static_cast<size_t>(got));
        }
    } catch (...) {
        return false;
    }
}

bool writeFileAtomically(const char* path, const char* data, size_t size) noexcept {
    try {
        const std::string target(path);
        std::string temporary;
        FileDescriptor fd(createTemporary(target, temporary));
        if (fd.get() < 0) return false;
        const bool written = writeTemporary(fd.get(), path, data, size);
        // close stands first so that it runs even after a failed write; rename runs only when both
        // succeeded.
        if (!fd.close() || !written || ::rename(temporary.c_str(), path) != 0) {
            ::unlink(temporary.c_str());
            return false;
        }
        syncDirectory(directoryOf(target));
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace engine
}  // namespace zorvik
