// Handing a record to the logger plug-in: found beside this module, loaded
// once per process under the named lock "comlog", called without any lock.
#include <atomic>

#include "zv_comlog/comlog_names.h"
#include "zv_plinth/os_depend.h"
#include "zorvik/comlog.hpp"
#include "zorvik/plinth.hpp"

namespace {

// Published with release stores, pFnWrite first: whoever sees loggerBundle
// set also sees the final pFnWrite, so no record is lost while another
// thread is still loading.
std::atomic<void*> loggerBundle{nullptr};
std::atomic<zorvik_alWrite_fn> pFnWrite{nullptr};

void loadPlugin(const char* pluginPath) {
    char lockBuffer[1024] = {};
    const char* lockPath =
        plinth::create_standard_mutex_name(comlog::kLoadLockName, lockBuffer, sizeof lockBuffer);
    void* lock = nullptr;
    if (plinth::multi_thread_lock(lockPath, &lock, comlog::kLoadLockTimeoutMs) != 0) return;
    // Not tested again under the lock: a caller that waited loads the same
    // plug-in once more and stores the same values.
    if (void* bundle = plinth::os::loadPlugin(pluginPath)) {
        pFnWrite.store(reinterpret_cast<zorvik_alWrite_fn>(
                           plinth::os::findEntry(bundle, comlog::kPluginEntryName)),
                       std::memory_order_release);
        loggerBundle.store(bundle, std::memory_order_release);
    }
    plinth::multi_thread_unlock(lock);
}

}  // namespace

void logging_by_AppLogger(const char* srcFile, unsigned int line,
                          const tagAPPLOGGER_INFO_t* record, char level, unsigned int code,
                          const char* message) {
    if (record == nullptr) return;
    try {
        char pluginPath[1024] = {};
        if (!plinth::getLibPath(comlog::kPluginFileName, pluginPath, sizeof pluginPath)) return;
        if (loggerBundle.load(std::memory_order_acquire) == nullptr) loadPlugin(pluginPath);
        const zorvik_alWrite_fn write = pFnWrite.load(std::memory_order_acquire);
        if (write != nullptr) {
            write(srcFile, line, record, comlog::kComponentName, "", code, level, message);
        }
    } catch (...) {
        // The log facility never fails towards its caller.
    }
}
