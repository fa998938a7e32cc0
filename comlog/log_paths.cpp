#include "comlog/log_paths.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "comlog/comlog_names.h"
#include "plinth/bounded_copy.h"
#include "plinth/os_depend.h"
#include "plinth/path_text.h"
#include "plinth/utf8_validity.h"
#include "zorvik/comlog.hpp"

namespace comlog {
namespace {

// A smaller buffer is refused outright, even when the path would fit.
const size_t kMinimumOutSize = 1024;

// The size in UTF-16 code units of a valid UTF-8 text: one per character,
// two for those beyond the basic plane.
size_t utf16Length(const std::string& text) {
    size_t units = 0;
    for (unsigned char c : text) {
        // Continuation bytes are skipped, so each character counts once; a lead byte from 0xF0 up
        // starts a four-byte character and counts once more. One ASCII letter and one such
        // character give 3.
        if ((c & 0xC0) != 0x80) ++units;
        if (c >= 0xF0) ++units;
    }
    return units;
}

std::string lastComponent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A leading dot names a hidden file rather than starting an extension.
std::string withoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The last default log directory this process has seen in place. Never
// destroyed: log calls may come from threads that outlive static destruction.
struct DirectorySeen {
    std::mutex mutex;
    std::string path;
};

DirectorySeen& directorySeen() {
    static DirectorySeen* const seen = new DirectorySeen;
    return *seen;
}

// Compares with the one path remembered last; before the first rememberInPlace that is empty and
// matches no real directory.
bool seenInPlace(const char* path) {
    DirectorySeen& seen = directorySeen();
    const std::lock_guard<std::mutex> hold(seen.mutex);
    return seen.path == path;
}

void rememberInPlace(const char* path) {
    DirectorySeen& seen = directorySeen();
    const std::lock_guard<std::mutex> hold(seen.mutex);
    seen.path = path;
}

}  // namespace

// A failure returns null and is not stored, so the next call tries again.
const HostPaths* hostPaths() {
    // Kept once found, and never freed: log calls may come from threads that
    // outlive static destruction.
    static std::atomic<const HostPaths*> known{nullptr};
    if (const HostPaths* paths = known.load(std::memory_order_acquire)) return paths;
    std::unique_ptr<HostPaths> fresh(new (std::nothrow) HostPaths);
    if (!fresh || !plinth::os::executablePath(fresh->executable)) return nullptr;
    char settings[1024] = {};
    // The settings file is read as UTF-8 text: a path that is none stays empty.
    if (resourceFilePathOf(fresh->executable, kSettingsFileName, settings, sizeof settings) &&
        plinth::detail::isValidUtf8(settings)) {
        fresh->settingsFile = settings;
    }
    const HostPaths* expected = nullptr;
    // Threads that race here each build their own object. The first to store it wins; for the
    // others expected now holds the winner's pointer, and their own copy is freed by the
    // unique_ptr.
    if (known.compare_exchange_strong(expected, fresh.get())) return fresh.release();
    return expected;
}

// The answer, failure included, is kept for this object's lifetime, and the pointer is valid no
// longer than the object.
const char* DefaultLogDirectory::path() {
    if (found_ == State::kUnknown) {
        found_ = getDefaultOutputPath(path_, sizeof path_) ? State::kYes : State::kNo;
    }
    return found_ == State::kYes ? path_ : nullptr;
}

// Creates the directory when it is missing. With Check::kOnce, a path this process has already
// seen in place is taken as present without asking the file system, so a later removal goes
// unnoticed.
bool DefaultLogDirectory::exists() {
    if (created_ == State::kUnknown) {
        if (path() == nullptr) {
            created_ = State::kNo;
        } else if (check_ == Check::kOnce && seenInPlace(path_)) {
            created_ = State::kYes;
        } else {
            created_ = createDirectory(path_) ? State::kYes : State::kNo;
            if (created_ == State::kYes && check_ == Check::kOnce) rememberInPlace(path_);
        }
    }
    return created_ == State::kYes;
}

// A text with a slash is copied as it stands and no directory is created. On false, out may
// already hold a path, when only the directory failed, so callers must not use it.
bool resolveLogFile(DefaultLogDirectory& directory, char* out, size_t outSize,
                    const char* nameOrPath) {
    if (out == nullptr || nameOrPath == nullptr || !plinth::detail::isValidUtf8(nameOrPath)) {
        return false;
    }
    if (std::strchr(nameOrPath, '/') != nullptr) {
        return plinth::detail::copyWhole(out, outSize, nameOrPath);
    }
    const char* base = directory.path();
    if (base == nullptr) return false;
    // "directory/name", whole or not at all.
    const size_t baseLength = std::strlen(base), nameLength = std::strlen(nameOrPath);
    // The slash and the terminator must fit too: 20 and 10 bytes need a buffer of 32.
    if (baseLength + 1 + nameLength >= outSize) return false;
    std::memcpy(out, base, baseLength);
    out[baseLength] = '/';
    std::memcpy(out + baseLength + 1, nameOrPath, nameLength + 1);
    // Comes last, so no directory is created for a path that does not fit.
    return directory.exists();
}

bool hostNameOf(const std::string& executable, char* out, size_t outSize, bool stripExtension) {
    std::string name = lastComponent(executable);
    if (stripExtension) name = withoutExtension(name);
    if (!plinth::detail::isValidUtf8(name.c_str())) return false;
    // The platform's worst case: three bytes for every UTF-16 code unit.
    if (!(3 * utf16Length(name) + 1 < outSize)) return false;
    return plinth::detail::copyWhole(out, outSize, name.c_str());
}

bool resourceFilePathOf(const std::string& executable, const char* name, char* out,
                        size_t outSize) {
    if (!plinth::detail::isValidUtf8(name)) return false;
    // The host's resources are the files beside its executable.
    const std::string directory = executable.substr(
        0, plinth::detail::directoryPartLength(executable.c_str(), executable.size()));
    return plinth::detail::joinPathComponents(directory.c_str(), name, out, outSize);
}

}  // namespace comlog

bool get_fullpath(char* out, size_t outSize, const char* nameOrPath) {
    try {
        comlog::DefaultLogDirectory directory;
        return comlog::resolveLogFile(directory, out, outSize, nameOrPath);
    } catch (...) {
        return false;
    }
}

// Only composes the path; creating the directory is left to createDirectory.
bool getDefaultOutputPath(char* out, size_t outSize) {
    if (out == nullptr || outSize < comlog::kMinimumOutSize) return false;
    try {
        std::string support;
        if (!plinth::os::applicationSupportDirectory(support)) return false;
        return plinth::detail::joinPathComponents(support.c_str(), "Tarsel", out, outSize);
    } catch (...) {
        return false;
    }
}

bool createDirectory(const char* path) {
    if (path == nullptr) return false;
    try {
        // An existing directory counts as success, anything else of that name as failure.
        switch (plinth::os::pathKind(path)) {
        case plinth::os::PathKind::kDirectory: return true;
        case plinth::os::PathKind::kOther: return false;
        case plinth::os::PathKind::kMissing: break;
        }
        return plinth::os::createDirectories(path, 0777);
    } catch (...) {
        return false;
    }
}

// The module argument is ignored: the name is that of the process's executable.
bool getModuleFileName(void* /*module*/, char* out, size_t outSize, bool stripExtension) {
    if (out == nullptr) return false;
    try {
        const comlog::HostPaths* host = comlog::hostPaths();
        return host != nullptr &&
               comlog::hostNameOf(host->executable, out, outSize, stripExtension);
    } catch (...) {
        return false;
    }
}

bool createFilePathFromModulePath(const char* name, char* out, size_t outSize) {
    if (name == nullptr || out == nullptr || outSize < comlog::kMinimumOutSize) return false;
    try {
        const comlog::HostPaths* host = comlog::hostPaths();
        return host != nullptr && comlog::resourceFilePathOf(host->executable, name, out, outSize);
    } catch (...) {
        return false;
    }
}
