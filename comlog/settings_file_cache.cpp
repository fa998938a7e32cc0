#include "comlog/settings_file_cache.h"

#include <mutex>
#include <string>

#include "comlog/plist_budget.h"
#include "comlog/plist_reader.h"
#include "plinth/os_depend.h"

namespace comlog {
namespace {

// One file is enough: the log call always reads the same one.
struct CachedFile {
    std::mutex mutex;
    std::string path;
    plinth::os::FileVersion version;
    bool parsed = false;  // false: malformed, remembered so that it is not parsed again
    std::shared_ptr<const PlistObject> root;
};

// Never destroyed: log calls may come from threads that outlive static destruction.
CachedFile& cache() {
    static CachedFile* const file = new CachedFile;
    return *file;
}

bool lookUp(const std::string& path, const plinth::os::FileVersion& version, bool* parsed,
            std::shared_ptr<const PlistObject>& root) {
    CachedFile& cached = cache();
    const std::lock_guard<std::mutex> hold(cached.mutex);
    if (cached.path != path || cached.version != version) return false;
    *parsed = cached.parsed;
    root = cached.root;
    return true;
}

void remember(const std::string& path, const plinth::os::FileVersion& version, bool parsed,
              const std::shared_ptr<const PlistObject>& root) {
    CachedFile& cached = cache();
    const std::lock_guard<std::mutex> hold(cached.mutex);
    cached.path = path;
    cached.version = version;
    cached.parsed = parsed;
    cached.root = root;
}

// File times come from a coarse clock, and some file systems keep them in
// steps of seconds: a file changed shortly before it was read could change
// again without a new time stamp. Such a file is read again at every call
// until its last change lies well in the past.
constexpr long long kSettledNanoseconds = 2000000000LL;

bool settled(const plinth::os::FileVersion& version, long long readStart) {
    const long long changed = version.changedSeconds * 1000000000LL + version.changedNanoseconds;
    return changed < readStart - kSettledNanoseconds;
}

}  // namespace

SettingsFile parsedSettingsFile(const char* path, std::shared_ptr<const PlistObject>& root) {
    plinth::os::FileVersion version;
    switch (plinth::os::lookUpFile(path, &version)) {
    case plinth::os::FileLookup::kMissing: return SettingsFile::kMissing;
    case plinth::os::FileLookup::kOther: return SettingsFile::kUnusable;
    case plinth::os::FileLookup::kRegular: break;
    }
    const std::string key(path);
    bool parsed = false;
    if (lookUp(key, version, &parsed, root)) {
        return parsed ? SettingsFile::kParsed : SettingsFile::kUnusable;
    }
    // The version remembered is that of the file actually read: a change
    // made meanwhile shows at the next call.
    const long long readStart = plinth::os::wallClockNanoseconds();
    std::string content;
    if (!plinth::os::readRegularFile(path, kMaxPropertyListSize, content, &version)) {
        root.reset();
        return SettingsFile::kUnusable;
    }
    root = parsePropertyList(content);
    if (settled(version, readStart)) remember(key, version, root != nullptr, root);
    return root != nullptr ? SettingsFile::kParsed : SettingsFile::kUnusable;
}

}  // namespace comlog
