// The one contact with the operating system for the whole module and its
// logger plug-in: where and as whom the module runs, the user's directories,
// files and directories, the file-system lock primitive, loading a plug-in,
// path hashing and random bytes.
#ifndef ZORVIK_PLINTH_OS_DEPEND_H
#define ZORVIK_PLINTH_OS_DEPEND_H

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace plinth {
namespace os {

// Where and as whom the module runs.

// The value of an environment variable, or null when it is not set. A
// privileged process (set-user-ID, set-group-ID, capabilities) reads none: the
// invoking user must not choose where it creates directories and files.
const char* environmentValue(const char* name);

// The user's own temporary directory: $TMPDIR when set and absolute, else the
// private directory /tmp/zorvik-<uid>. False when it does not fit or is unsafe.
bool copyTemporaryDirectory(char* out, size_t outSize);

// The absolute path of the running executable (the host application).
bool executablePath(std::string& path);

// The host application's identity: the file name of the running executable.
bool copyHostIdentity(char* out, size_t outSize);

// The absolute path of the file that holds this module (libzorvik.so), fixed
// when the module was loaded.
bool moduleFilePath(std::string& path) noexcept;

// The user's application support directory: $XDG_DATA_HOME when set and
// absolute, else $HOME/.local/share.
bool applicationSupportDirectory(std::string& path);

// The home directory of user, or of the current user when user is empty.
bool homeDirectory(const std::string& user, std::string& path);

// Files and directories.

enum class PathKind { kMissing, kDirectory, kOther };
PathKind pathKind(const char* path);  // follows symbolic links
bool pathExists(const char* path);
// The size of what path names; false when it cannot be examined.
bool fileSize(const char* path, unsigned long long* size);

// mkdir -p: creates path and its missing ancestors with mode (the umask
// applies); true when a directory stands at path afterwards. Another process
// creating one of them at the same moment is not a failure.
bool createDirectories(const char* path, mode_t mode);

// Owns one open file descriptor and closes it on destruction.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
    ~FileDescriptor() { reset(-1); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return fd_; }
    // Closes the descriptor held, if any, and takes fd.
    void reset(int fd) noexcept;
    // Gives up ownership without closing.
    int release() noexcept;
    // Closes now, reporting whether the close succeeded (a delayed write error).
    bool close() noexcept;

private:
    int fd_;
};

// Writes all size bytes, resuming after interruptions and short writes.
bool writeAll(int fd, const char* data, size_t size);

struct FileVersion;

// The whole content of the regular file at path, at most maxSize bytes; false
// at once for anything else (a FIFO, a device, a directory: nothing is waited
// for), for a larger file, or when it cannot be read. version, when given,
// receives the version of the file that was read.
bool readRegularFile(const char* path, size_t maxSize, std::string& content,
                     FileVersion* version = nullptr) noexcept;

// Replaces the file at path with data: a reader sees the old file or the new
// one, never a part; after a failure the old file is as it was and no
// temporary file is left. A new file gets the mode 0666 less the umask, a
// replaced one keeps its mode, and its owner and group where the process may
// keep them; no one reads the new data who could not read the old file. A
// symbolic link at path stays: the file it names is replaced. Temporary files
// left beside the target by a save that died are removed. After a failure,
// *error (when given) is the error number of the step that failed.
bool writeFileAtomically(const char* path, const char* data, size_t size,
                         int* error = nullptr) noexcept;

// The system's text for an error number ("No space left on device"), cut to
// fit out; out is always terminated.
void copyErrorText(int error, char* out, size_t outSize) noexcept;

// The file-system lock: a directory at the lock path.

enum class LockAttempt { kAcquired, kBusy, kFailed };

// One attempt that never waits: creates the lock at path atomically, already
// holding the record of its holder (process id, start time, pid namespace).
// Failed also when the record cannot be written: a lock without one would be
// taken for stranded. Leftovers of killed takers and releasers are removed.
LockAttempt tryCreateLock(const char* path);
// Releases the lock at path: it leaves its path at once, then is emptied.
void removeLock(const char* path);

// Removes the lock at path when its recorded holder has died, giving that
// holder's process id, or when it holds no record and is older than a few
// seconds (stranded by a holder killed while it took or released the lock in
// place), giving -1. A lock of a live holder is never broken.
bool breakLockOfGoneHolder(const char* path, long* holderPid) noexcept;

// Creates the directory that holds path, with every missing ancestor; a
// failure shows in the lock attempt that follows.
void createParentDirectories(const char* path) noexcept;

// Plug-ins: dlopen with RTLD_NOW | RTLD_LOCAL, then dlsym.
void* loadPlugin(const char* path);
void* findEntry(void* plugin, const char* name);

// Hash of name once standardized as a path ("~" expanded, repeated "/", "."
// components and a trailing "/" dropped). False only when memory runs out.
bool hashStandardizedPath(const char* name, unsigned long* hash) noexcept;

// Fills buffer from the kernel's random source; false when it is unavailable.
bool randomBytes(unsigned char* buffer, size_t size);

// Files as the log facility watches them.

// What tells one version of a file from another: replacing or rewriting the
// file changes at least one of these.
struct FileVersion {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    unsigned long long size = 0;
    long long modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    long long changedSeconds = 0;
    long changedNanoseconds = 0;

    bool operator==(const FileVersion& other) const;
    bool operator!=(const FileVersion& other) const { return !(*this == other); }
};

enum class FileLookup { kMissing, kRegular, kOther };

// What stands at path, links followed; version is filled for a regular file.
FileLookup lookUpFile(const char* path, FileVersion* version);

// The wall clock the file system stamps files with, in nanoseconds since 1970.
long long wallClockNanoseconds();

// Log files, as the logger plug-in appends to them.

// Opens the log file at path for appending (O_APPEND), creating it with mode
// 0600 and its missing directories with mode 0700 (the umask applies to both).
// Never through a symbolic link at path, never anything but a regular file
// owned by the effective user, never waiting on a FIFO: -1 for those and on
// any failure. size receives the file's length.
int openLogFile(const char* path, unsigned long long* size) noexcept;

// The length of an open file; false when it cannot be examined.
bool openFileSize(int fd, unsigned long long* size);

// Which file a log descriptor kept open writes to, and whether it may still:
// replacing or renaming the file, or changing its owner or permissions,
// changes one of these.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    unsigned int mode = 0;
    unsigned long owner = 0;
    unsigned long group = 0;

    bool operator==(const FileIdentity& other) const;
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The file at path itself (a symbolic link there is not followed), when it is
// a regular file owned by the effective user, as openLogFile would accept it:
// its identity and length. False otherwise.
bool ownRegularFileAt(const char* path, FileIdentity* identity, unsigned long long* size);

// The identity of the file open as fd; false when it cannot be examined.
bool openFileIdentity(int fd, FileIdentity* identity);

// Whether path still names the open file fd.
bool pathNamesOpenFile(const char* path, int fd);

// Appends data with one write on an O_APPEND descriptor, so that it lands in
// one piece whatever other writers append. False when it was not written
// whole; a part that did land is cut off again unless something was appended
// after it.
bool appendInOneWrite(int fd, const char* data, size_t size) noexcept;

// The lock between processes around a rotation, on the open file (flock):
// one attempt that never waits. Closing the descriptor releases it too.
LockAttempt tryLockOpenFile(int fd);
void unlockOpenFile(int fd);

// Rotation steps; neither follows a symbolic link at its paths.
bool renamePath(const char* from, const char* to);
void removePath(const char* path);

}  // namespace os
}  // namespace plinth

#endif
