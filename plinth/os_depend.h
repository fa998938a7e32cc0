// The base library's contact with the operating system: where and as whom the
// module runs, the file-system lock primitive, path hashing and random bytes.
#ifndef ZORVIK_PLINTH_OS_DEPEND_H
#define ZORVIK_PLINTH_OS_DEPEND_H

#include <cstddef>
#include <string>

namespace plinth {
namespace os {

// The user's own temporary directory: $TMPDIR when set and absolute, else the
// private directory /tmp/zorvik-<uid>. False when it does not fit or is unsafe.
bool copyTemporaryDirectory(char* out, size_t outSize);

// The host application's identity: the file name of the running executable.
bool copyHostIdentity(char* out, size_t outSize);

// The absolute path of the file that holds this module (libzorvik.so).
bool moduleFilePath(std::string& path) noexcept;

enum class LockAttempt { kAcquired, kBusy, kFailed };

// One attempt that never waits: creates the lock at path atomically.
LockAttempt tryCreateLock(const char* path);
void removeLock(const char* path);

// Creates the directory that holds path, with every missing ancestor.
void createParentDirectories(const char* path) noexcept;

// Hash of name once standardized as a path ("~" expanded, repeated "/", "."
// components and a trailing "/" dropped). False only when memory runs out.
bool hashStandardizedPath(const char* name, unsigned long* hash) noexcept;

// Fills buffer from the kernel's random source; false when it is unavailable.
bool randomBytes(unsigned char* buffer, size_t size);

}  // namespace os
}  // namespace plinth

#endif
