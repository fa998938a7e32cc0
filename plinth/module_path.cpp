// Paths of files that lie beside this module (libzorvik.so).
#include <optional>
#include <string>

#include "plinth/bounded_copy.h"
#include "plinth/os_depend.h"
#include "plinth/path_text.h"
#include "plinth/utf8_validity.h"
#include "zorvik/plinth.hpp"

namespace {

// Knows which file holds this module; the module is a plain file, so a file
// beside it lies in the same directory.
class OBJCUtilZorvik {
public:
    std::optional<std::string> createFilePathFromModulePath(const char* name) const noexcept {
        if (!plinth::detail::isValidUtf8(name)) return std::nullopt;
        std::string module;
        if (!plinth::os::moduleFilePath(module)) return std::nullopt;
        try {
            module.resize(plinth::detail::directoryPartLength(module.c_str(), module.size()));
            return plinth::detail::joinPathComponents(module, name);
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
};

const size_t kMinimumOutSize = 1024;

}  // namespace

namespace plinth {

bool createFilePathFromModulePath(const char* name, char* out, size_t outSize) {
    if (!name || !out || outSize < kMinimumOutSize) return false;
    const OBJCUtilZorvik util;
    const std::optional<std::string> path = util.createFilePathFromModulePath(name);
    return path && detail::copyWhole(out, outSize, path->c_str());
}

bool getLibPath(const char* name, char* out, size_t outSize) {
    return createFilePathFromModulePath(name, out, outSize);
}

}  // namespace plinth
