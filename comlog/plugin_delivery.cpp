// Handing a record to the logger plug-in: found beside this module, loaded
// once per process under the named lock "comlog", called without any lock.
#include <atomic>
#include <cstring>
#include <new>

#include "common_api.h"
#include "comlog/comlog_names.h"
#include "comlog/plugin_delivery.h"
#include "plinth/named_lock.h"
#include "plinth/os_depend.h"
#include "zorvik/comlog.hpp"
#include "zorvik/plinth.hpp"

namespace {

// Published with release stores, pFnWrite first: whoever sees loggerBundle
// set also sees the final pFnWrite, so no record is lost while another
// thread is still loading.
std::atomic<void*> loggerBundle{nullptr};
std::atomic<zorvik_alWrite_fn> pFnWrite{nullptr};
// The plug-in's optional level test, published with pFnWrite.
std::atomic<zorvik_alDropsLevel_fn> pFnDropsLevel{nullptr};

void loadPlugin(const char* pluginPath) {
    char lockBuffer[1024] = {};
    const char* lockPath =
        plinth::create_standard_mutex_name(comlog::kLoadLockName, lockBuffer, sizeof lockBuffer);
    void* lock = nullptr;
    long brokenHolder = 0;
    if (plinth::detail::lockNamed(lockPath, &lock, comlog::kLoadLockTimeoutMs, &brokenHolder) !=
        plinth::LockResult::kHeld) {
        return;
    }
    // Not tested again under the lock: a caller that waited loads the same
    // plug-in once more and stores the same values.
    if (void* bundle = plinth::os::loadPlugin(pluginPath)) {
        pFnDropsLevel.store(reinterpret_cast<zorvik_alDropsLevel_fn>(
                                plinth::os::findEntry(bundle, comlog::kPluginLevelEntryName)),
                            std::memory_order_release);
        pFnWrite.store(reinterpret_cast<zorvik_alWrite_fn>(
                           plinth::os::findEntry(bundle, comlog::kPluginEntryName)),
                       std::memory_order_release);
        loggerBundle.store(bundle, std::memory_order_release);
    }
    plinth::multi_thread_unlock(lock);
    // Told only now that the plug-in is loaded and the lock free: this record
    // goes straight to the plug-in.
    if (brokenHolder != 0) {
        ZV_LOG('d', 0, "stale lock broken. lockPath[%s] holder[%ld]", lockPath, brokenHolder);
    }
}

// The plug-in's path beside this module, worked out once: the module does
// not move while it is loaded. Never freed: log calls may come from threads
// that outlive static destruction.
const char* pluginPath() {
    static std::atomic<const char*> known{nullptr};
    if (const char* path = known.load(std::memory_order_acquire)) return path;
    char buffer[1024] = {};
    if (!plinth::getLibPath(comlog::kPluginFileName, buffer, sizeof buffer)) return nullptr;
    char* fresh = new (std::nothrow) char[sizeof buffer];
    if (fresh == nullptr) return nullptr;
    std::memcpy(fresh, buffer, sizeof buffer);
    const char* expected = nullptr;
    if (known.compare_exchange_strong(expected, fresh)) return fresh;
    delete[] fresh;
    return expected;
}

// Whether something stands where the plug-in would be found.
bool pluginPresent(const char* path) {
    return plinth::os::lookUpFile(path, nullptr) != plinth::os::FileLookup::kMissing;
}

}  // namespace

namespace comlog {

bool pluginMayReceive() {
    if (loggerBundle.load(std::memory_order_acquire) != nullptr) return true;
    const char* path = pluginPath();
    return path != nullptr && pluginPresent(path);
}

bool pluginDropsLevel(char level) {
    if (loggerBundle.load(std::memory_order_acquire) == nullptr) return false;
    const zorvik_alDropsLevel_fn dropsLevel = pFnDropsLevel.load(std::memory_order_acquire);
    return dropsLevel != nullptr && dropsLevel(level, get_runtime_loglevel) != 0;
}

}  // namespace comlog

void logging_by_AppLogger(const char* srcFile, unsigned int line, const tagAPPLOGGER_INFO_t* record,
                          char level, unsigned int code, const char* message) {
    if (record == nullptr) return;
    try {
        // Once loaded, the plug-in stays: its path no longer matters.
        if (loggerBundle.load(std::memory_order_acquire) == nullptr) {
            const char* path = pluginPath();
            // Nothing to load: the lock and the loader are not worth their cost,
            // and a plug-in that appears later is found by the next call.
            if (path == nullptr || !pluginPresent(path)) return;
            loadPlugin(path);
        }
        const zorvik_alWrite_fn write = pFnWrite.load(std::memory_order_acquire);
        if (write != nullptr) {
            write(srcFile, line, record, comlog::kComponentName, "", code, level, message);
        }
    } catch (...) {
        // The log facility never fails towards its caller.
    }
}
