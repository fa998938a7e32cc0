// The plug-in's entries: the log facility of libzorvik hands every routed
// record to alWrite together with its settings record, and may first ask
// alDropsLevel whether a record of its level would be written at all.
#include <cstring>
#include <string>

#include "level_filter.h"
#include "log_file.h"
#include "record_text.h"
#include "zorvik/applogger_info.h"
#include "zorvik/export.h"

namespace {

// The record is a binary interface: never read past an array, terminated or not.
std::string boundedText(const char* field, size_t capacity) {
    return std::string(field, strnlen(field, capacity));
}

std::string separatorOr(const char* field, const char* fallback) {
    std::string text = boundedText(field, 2);
    return text.empty() ? fallback : text;
}

void writeRecord(const char* srcFile, unsigned int line, const tagAPPLOGGER_INFO_t& info,
                 const char* component, const char* subComponent, unsigned int code, char level,
                 const char* message) {
    if (strnlen(info.path, sizeof info.path) == sizeof info.path || info.path[0] == '\0') return;
    if (!tovkel::levelPasses(level, info)) return;
    const std::string appId = boundedText(info.AppId, sizeof info.AppId);
    const tovkel::Separators separators = {separatorOr(info.FieldSep, "\t"),
                                           separatorOr(info.RecordSep, "\n")};
    const tovkel::RecordFields fields = {appId.c_str(), level,     code,         srcFile,
                                         line,          component, subComponent, message};
    const std::string text =
        tovkel::formatRecord(tovkel::localTimeStamp().text, fields, separators);
    tovkel::appendRecord(info.path, text, {info.maxsize, info.rotation});
}

}  // namespace

extern "C" ZORVIK_EXPORT void alWrite(const char* srcFile, unsigned int line,
                                      const tagAPPLOGGER_INFO_t* record, const char* component,
                                      const char* subComponent, unsigned int code, int level,
                                      const char* message) {
    if (record == nullptr || message == nullptr) return;
    try {
        writeRecord(srcFile, line, *record, component, subComponent, code, static_cast<char>(level),
                    message);
    } catch (...) {
        // The host must never see a failure of its logger: the record is dropped.
    }
}

// Lets the log facility skip building a record this plug-in would drop.
extern "C" ZORVIK_EXPORT int alDropsLevel(int level, tovkel::RuntimeLevelFn runtimeLevel) {
    try {
        return tovkel::runtimeLevelFails(static_cast<char>(level), runtimeLevel) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
