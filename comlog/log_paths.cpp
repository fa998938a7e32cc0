#include "zv_comlog/log_paths.h"

#include <cstring>
#include <new>

#include "zv_plinth/bounded_copy.h"
#include "zv_plinth/os_depend.h"
#include "zv_plinth/path_text.h"
#include "zv_plinth/utf8_validity.h"
#include "zorvik/comlog.hpp"

namespace comlog {
namespace {

const size_t kMinimumOutSize = 1024;

// The size in UTF-16 code units of a valid UTF-8 text: one per character,
// two for those beyond the basic plane.
size_t utf16Length(const std::string& text) {
    size_t units = 0;
    for (unsigned char c : text) {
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

// use(the running executable's path); false when there is none.
template <typename Use>
bool withExecutablePath(Use use) noexcept {
    try {
        std::string executable;
        return plinth::os::executablePath(executable) && use(executable);
    } catch (...) {
        return false;
    }
}

}  // namespace

const char* DefaultLogDirectory::path() {
    if (found_ == State::kUnknown) {
        found_ = getDefaultOutputPath(path_, sizeof path_) ? State::kYes : State::kNo;
    }
    return found_ == State::kYes ? path_ : nullptr;
}

bool DefaultLogDirectory::exists() {
    if (created_ == State::kUnknown) {
        created_ = path() != nullptr && createDirectory(path_) ? State::kYes : State::kNo;
    }
    return created_ == State::kYes;
}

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
    const std::string joined = std::string(base) + "/" + nameOrPath;
    if (!plinth::detail::copyWhole(out, outSize, joined.c_str())) return false;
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
    const std::string directory =
        executable.substr(0, plinth::detail::directoryPartLength(executable.c_str(),
                                                                 executable.size()));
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

bool getModuleFileName(void* /*module*/, char* out, size_t outSize, bool stripExtension) {
    if (out == nullptr) return false;
    return comlog::withExecutablePath([&](const std::string& executable) {
        return comlog::hostNameOf(executable, out, outSize, stripExtension);
    });
}

bool createFilePathFromModulePath(const char* name, char* out, size_t outSize) {
    if (name == nullptr || out == nullptr || outSize < comlog::kMinimumOutSize) return false;
    return comlog::withExecutablePath([&](const std::string& executable) {
        return comlog::resourceFilePathOf(executable, name, out, outSize);
    });
}
