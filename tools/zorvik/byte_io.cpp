/*
 * Reads and writes whole files through POSIX descriptors, with "-" standing for the standard
 * streams. Reading and writing share two loops that retry interrupted calls and cope with partial
 * transfers; the callers turn errno into a message. Output to a regular or new file goes to a
 * temporary neighbour that is renamed over the target only after every step succeeded, while
 * devices and pipes are written directly. A separate class keeps bytes in a temporary file for as
 * long as the object lives.
 */
#include "byte_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::string reason(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// Appends to bytes until read reports end of file with 0. On failure the bytes read so far remain
// and errno holds the cause for the caller.
bool readAll(int fd, Bytes& bytes) {
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

// write may accept fewer bytes than asked, so data and size move on by what was taken: 10 bytes
// with 4 written leaves 6 for the next round.
bool writeAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

bool writeInPlace(const std::string& path, const unsigned char* data, size_t size,
                  std::string& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        error = reason("cannot write", errno);
        return false;
    }
    const bool written = writeAll(fd, data, size);
    // Saved before close, which may overwrite errno.
    const int writeError = errno;
    // A failing close counts only if the write succeeded; otherwise the earlier write error is the
    // one reported.
    if (close(fd) != 0 && written) {
        error = reason("cannot write", errno);
        return false;
    }
    if (!written) error = reason("cannot write", writeError);
    return written;
}

// "a.bin" gives ".", "/a.bin" gives "/" and "dir/a.bin" gives "dir".
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string inputName(const std::string& name) { return name == "-" ? "<stdin>" : name; }
std::string outputName(const std::string& name) { return name == "-" ? "<stdout>" : name; }

bool readInput(const std::string& name, Bytes& bytes, std::string& error) {
    bytes.clear();
    if (name == "-") {
        if (!readAll(STDIN_FILENO, bytes)) {
            error = reason("cannot read", errno);
            return false;
        }
        return true;
    }
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = reason("cannot read", errno);
        return false;
    }
    const bool read = readAll(fd, bytes);
    const int readError = errno;
    close(fd);
    if (!read) error = reason("cannot read", readError);
    return read;
}

bool writeOutput(const std::string& name, const unsigned char* data, size_t size,
                 std::string& error) {
    if (name == "-") {
        if (!writeAll(STDOUT_FILENO, data, size)) {
            error = reason("cannot write", errno);
            return false;
        }
        return true;
    }

    std::string target = name;
    struct stat existing;
    bool exists = stat(name.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) {
            error = "cannot write: Is a directory";
            return false;
        }
        // Devices and pipes (/dev/null, a FIFO) cannot be renamed over.
        if (!S_ISREG(existing.st_mode)) return writeInPlace(name, data, size, error);
        char resolved[PATH_MAX];
        // Resolves symbolic links, since rename would otherwise replace the link itself and leave
        // the file it points to unchanged.
        if (realpath(name.c_str(), resolved) == nullptr) {
            error = reason("cannot write", errno);
            return false;
        }
        target = resolved;
    }

    // The temporary file sits in the target's own directory because rename cannot cross file
    // systems.
    std::string pattern = directoryOf(target) + "/." + baseNameOf(target) + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = reason("cannot write", errno);
        return false;
    }
    mode_t mode;
    if (exists) {
        mode = existing.st_mode & 07777;
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // Only root may keep another owner; otherwise the file becomes ours.
        }
    } else {
        // The mask can only be read by setting it, so it is put back at once. With mask 022 a new
        // file gets 0666 & ~022 = 0644, where mkstemp alone would leave 0600.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // The mode is set after fchown, which can clear set-id bits. fsync comes before the rename so
    // that the new name does not appear ahead of its data.
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, data, size) && fsync(fd) == 0;
    int failure = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && rename(temporary.data(), target.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        // Whichever step failed, the temporary file goes and the target keeps its old content.
        unlink(temporary.data());
        error = reason("cannot write", failure);
    }
    return ok;
}

bool checkReadable(const std::string& name, std::string& error) {
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = reason("cannot read", errno);
        return false;
    }
    struct stat st;
    // Opening a directory read-only succeeds, so its type has to be checked separately.
    const bool directory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    close(fd);
    if (directory) error = reason("cannot read", EISDIR);
    return !directory;
}

TemporaryFile::~TemporaryFile() {
    if (!path_.empty()) unlink(path_.c_str());
}

bool TemporaryFile::create(const Bytes& bytes, std::string& error) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern =
        (dir != nullptr && dir[0] == '/' ? std::string(dir) : "/tmp") + "/zorvik-input-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = reason("cannot keep a copy of the input", errno);
        return false;
    }
    // Recorded before the write, so the destructor removes the file even when writing fails.
    path_ = name.data();
    const bool written = writeAll(fd, bytes.data(), bytes.size());
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        error = reason("cannot keep a copy of the input", written ? errno : writeError);
        return false;
    }
    return true;
}
