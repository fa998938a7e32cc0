// The log call and its routing: defaults, then the settings file, then the
// environment variable decide whether and where a message is recorded.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <cstring>
#include <string_view>

#include "comlog/comlog_names.h"
#include "comlog/log_paths.h"
#include "comlog/plugin_delivery.h"
#include "comlog/routing_variable.h"
#include "comlog/settings_reader.h"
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

// The routing variable cut at every separator, read in place: n separators
// give n + 1 elements, empty ones included (as getEnvironmentValueList cuts it).
class RoutingElements {
public:
    explicit RoutingElements(const char* value) : value_(value) {
        if (value_ == nullptr) return;
        count_ = 1;
        for (const char* p = value_; *p != '\0'; ++p) count_ += *p == kRoutingSeparator;
    }
    size_t count() const { return count_; }
    // Element index, which must exist.
    std::string_view operator[](size_t index) const {
        const char* begin = value_;
        for (; index > 0; --index) begin = std::strchr(begin, kRoutingSeparator) + 1;
        const char* end = std::strchr(begin, kRoutingSeparator);
        return end != nullptr ? std::string_view(begin, static_cast<size_t>(end - begin))
                              : std::string_view(begin);
    }

private:
    const char* value_;
    size_t count_ = 0;
};

// Element 1, when there is one, names the log file; it overrides the rest.
bool applyLogFileElement(const RoutingElements& elements, DefaultLogDirectory& directory,
                         tagAPPLOGGER_INFO_t& record) {
    if (elements.count() < 2) return true;
    std::memset(record.path, 0, sizeof record.path);
    // Anything this long cannot resolve into the record's 260 bytes anyway.
    char nameOrPath[1024];
    const std::string_view element = elements[1];
    if (element.size() >= sizeof nameOrPath) return false;
    std::memcpy(nameOrPath, element.data(), element.size());
    nameOrPath[element.size()] = '\0';
    return resolveLogFile(directory, record.path, sizeof record.path, nameOrPath);
}

bool equalIgnoringCase(std::string_view element, const char* name) {
    return element.size() == std::strlen(name) &&
           strncasecmp(element.data(), name, element.size()) == 0;
}

// Elements 2 and later name the hosts that may log, unless element 2 is "*" or empty.
bool hostMayLog(const RoutingElements& elements, const std::string& executable) {
    if (elements.count() < 3 || elements[2].empty() || elements[2] == "*") return true;
    char host[1024] = {};
    if (!hostNameOf(executable, host, sizeof host, true)) return false;
    for (size_t i = 2; i < elements.count(); ++i) {
        if (equalIgnoringCase(elements[i], host)) return true;
    }
    return false;
}

void route(const char* srcFile, unsigned int line, char level, unsigned int code,
           const char* message) {
    const RoutingValueScope routing;
    DefaultLogDirectory directory(DefaultLogDirectory::Check::kOnce);
    tagAPPLOGGER_INFO_t record = defaultRecord(directory);
    // Without a plug-in the record would be dropped at the end of the route,
    // and so would one whose level the plug-in drops whatever the settings say.
    if (!pluginMayReceive() || pluginDropsLevel(level)) return;
    const HostPaths* host = hostPaths();
    if (host == nullptr || host->settingsFile.empty() ||
        !applySettingsFile(host->settingsFile.c_str(), record)) {
        return;
    }
    const RoutingElements elements(routing.value());
    if (!applyLogFileElement(elements, directory, record) ||
        !hostMayLog(elements, host->executable)) {
        return;
    }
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
    // Most messages fit on the stack; a longer one is formatted again into an
    // allocated text of its size.
    char shortMessage[512];
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = vsnprintf(shortMessage, sizeof shortMessage, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(length) < sizeof shortMessage) {
        va_end(again);
        output_logging(srcFile, line, level, code, shortMessage);
        return;
    }
    char* message = nullptr;
    const int longLength = vasprintf(&message, format, again);
    va_end(again);
    if (longLength < 0) return;
    output_logging(srcFile, line, level, code, message);
    free(message);
}
