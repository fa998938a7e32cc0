// The log call and its routing: defaults, then the settings file, then the
// environment variable decide whether and where a message is recorded.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <cstring>

#include "zv_comlog/comlog_names.h"
#include "zv_comlog/log_paths.h"
#include "zv_comlog/plugin_delivery.h"
#include "zv_comlog/settings_reader.h"
#include "zv_plinth/os_depend.h"
#include "zorvik/comlog.hpp"

namespace comlog {
namespace {

tagAPPLOGGER_INFO_t defaultRecord(DefaultLogDirectory& directory) {
    tagAPPLOGGER_INFO_t record;
    std::memset(&record, 0, sizeof record);
    record.rotation = 2;
    record.maxsize = 26214400;  // 25 MiB
    record.level[0] = 'e';
    // Without a default file the path stays empty: the settings file or the
    // environment may still give one.
    if (!resolveLogFile(directory, record.path, sizeof record.path, kDefaultLogFileName)) {
        std::memset(record.path, 0, sizeof record.path);
    }
    record.pfnGetRuntimeLogLevel = get_runtime_loglevel;
    return record;
}

// Elements 2 and later name the hosts that may log, unless element 2 is "*" or empty.
bool hostMayLog(const std::vector<std::string>& elements, const std::string& executable) {
    if (elements.size() < 3 || elements[2].empty() || elements[2] == "*") return true;
    char host[1024] = {};
    if (!hostNameOf(executable, host, sizeof host, true)) return false;
    for (size_t i = 2; i < elements.size(); ++i) {
        if (strcasecmp(elements[i].c_str(), host) == 0) return true;
    }
    return false;
}

void route(const char* srcFile, unsigned int line, char level, unsigned int code,
           const char* message) {
    DefaultLogDirectory directory(DefaultLogDirectory::Check::kOnce);
    tagAPPLOGGER_INFO_t record = defaultRecord(directory);
    // Without a plug-in the record would be dropped at the end of the route.
    if (!pluginMayReceive()) return;
    const HostPaths* host = hostPaths();
    if (host == nullptr || host->settingsFile.empty() ||
        !applySettingsFile(host->settingsFile.c_str(), record)) {
        return;
    }
    std::vector<std::string> elements;
    getEnvironmentValueList(kRoutingVariable, kRoutingSeparator, elements);
    if (elements.size() >= 2) {
        std::memset(record.path, 0, sizeof record.path);
        if (!resolveLogFile(directory, record.path, sizeof record.path, elements[1].c_str())) {
            return;
        }
    }
    if (!hostMayLog(elements, host->executable)) return;
    logging_by_AppLogger(srcFile, line, &record, level, code, message);
}

}  // namespace
}  // namespace comlog

void output_logging(const char* srcFile, unsigned int line, char level, unsigned int code,
                    const char* message) {
    try {
        comlog::route(srcFile, line, level, code, message);
    } catch (...) {
        // A message that cannot be routed is dropped silently.
    }
}

void logging(const char* srcFile, unsigned int line, char level, unsigned int code,
             const char* format, ...) {
    if (format == nullptr) return;
    char* message = nullptr;
    va_list arguments;
    va_start(arguments, format);
    const int length = vasprintf(&message, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    output_logging(srcFile, line, level, code, message);
    free(message);
}
