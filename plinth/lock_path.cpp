// Lock paths: T/B/H, the user's temporary directory, the host identity and the
// hash of the lock name.
#include <cstdio>

#include "plinth/bounded_copy.h"
#include "plinth/os_depend.h"
#include "plinth/path_text.h"
#include "zorvik/plinth.hpp"

namespace plinth {
namespace {
const size_t kPathLimit = 1024;
}

char* create_standard_mutex_name(const char* name, char* out, size_t outSize) {
    if (!name || !out) return nullptr;
    char directory[kPathLimit] = {};
    if (!getTemporaryDirectoryPath(directory, sizeof directory)) return nullptr;
    char identity[kPathLimit] = {};
    if (!getBundleId(identity, sizeof identity)) return nullptr;
    if (!PathAppend(directory, identity)) return nullptr;
    return createMutexName(directory, name, out, outSize);
}

char* createMutexName(const char* directory, const char* name, char* out, size_t outSize) {
    if (!directory || !name || !out) return nullptr;
    unsigned long hash = 0;
    // Empty and "." components are dropped before hashing, so /a//b/./c and /a/b/c give the same
    // lock path; ".." is kept.
    if (!os::hashStandardizedPath(name, &hash)) return nullptr;
    char hashText[32];
    // A 64-bit value needs at most 20 digits and the terminator, so 32 bytes suffice.
    snprintf(hashText, sizeof hashText, "%lu", hash);
    if (!detail::joinPathComponents(directory, hashText, out, outSize)) return nullptr;
    return out;
}

char* getTemporaryDirectoryPath(char* out, size_t outSize) {
    if (!out || !os::copyTemporaryDirectory(out, outSize)) return nullptr;
    return out;
}

char* getBundleId(char* out, size_t outSize) {
    // The identity is the executable's file name, so programs with different file names get
    // different standard lock paths for one name.
    if (!out || !os::copyHostIdentity(out, outSize)) return nullptr;
    return out;
}

// Joins in place and takes no size: path must be a buffer of at least kPathLimit bytes, as in
// create_standard_mutex_name.
bool PathAppend(char* path, const char* more) {
    if (!path || !more) return false;
    return detail::joinPathComponents(path, more, path, kPathLimit);
}

}  // namespace plinth
