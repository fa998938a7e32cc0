// The log facility: one call that formats a record and routes it to the
// logger plug-in "tovkelLogger.plugin" beside libzorvik.so.
#ifndef ZORVIK_COMLOG_HPP
#define ZORVIK_COMLOG_HPP

#include <cstddef>
#include <string>
#include <vector>

#include "zorvik/applogger_info.h"
#include "zorvik/export.h"

ZORVIK_EXPORT void logging(const char* srcFile, unsigned int line, char level, unsigned int code,
                           const char* format, ...) __attribute__((format(printf, 5, 6)));
ZORVIK_EXPORT void output_logging(const char* srcFile, unsigned int line, char level,
                                  unsigned int code, const char* message);
ZORVIK_EXPORT bool get_runtime_loglevel(char* out, size_t outSize);
ZORVIK_EXPORT bool getEnvironmentValueList(const char* name, char separator,
                                           std::vector<std::string>& values);
ZORVIK_EXPORT bool get_fullpath(char* out, size_t outSize, const char* nameOrPath);
ZORVIK_EXPORT bool getDefaultOutputPath(char* out, size_t outSize);
ZORVIK_EXPORT bool createDirectory(const char* path);
ZORVIK_EXPORT bool getModuleFileName(void* module, char* out, size_t outSize, bool stripExtension);

// The settings file in the host application's resources directory.
ZORVIK_EXPORT bool createFilePathFromModulePath(const char* name, char* out, size_t outSize);
ZORVIK_EXPORT bool readLogInfoWithFile(const char* path, tagAPPLOGGER_INFO_t* record);
ZORVIK_EXPORT bool read_loginfo_from(const char* path, tagAPPLOGGER_INFO_t* record);
ZORVIK_EXPORT void logging_by_AppLogger(const char* srcFile, unsigned int line,
                                        const tagAPPLOGGER_INFO_t* record, char level,
                                        unsigned int code, const char* message);

namespace plinth {
ZORVIK_EXPORT void split(const std::string& text, const char& separator,
                         std::vector<std::string>& pieces);
}

#endif
