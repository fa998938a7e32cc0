// The log facility: one call that formats a record and routes it to the
// logger plug-in "tovkelLogger.plugin" beside libzorvik.so. Nothing here
// fails towards the caller: a message that cannot be routed is dropped.
#ifndef ZORVIK_COMLOG_HPP
#define ZORVIK_COMLOG_HPP

#include <cstddef>
#include <string>
#include <vector>

#include "zorvik/applogger_info.h"
#include "zorvik/export.h"
#include "zorvik/plinth.hpp"

// The log call. level: 'e' failures, 'd' diagnostics, 'i' notes; code: 0 or
// the error code of the failed operation.
ZORVIK_EXPORT void logging(const char* srcFile, unsigned int line, char level, unsigned int code,
                           const char* format, ...) __attribute__((format(printf, 5, 6)));
// The second half of logging, for an already formatted message.
ZORVIK_EXPORT void output_logging(const char* srcFile, unsigned int line, char level,
                                  unsigned int code, const char* message);

// Element 0 of TARSEL_QV_FLEETKIT_COMLIB_LOGGING; true only when it fitted whole.
ZORVIK_EXPORT bool get_runtime_loglevel(char* out, size_t outSize);
// The variable cut at every separator; false when it is not set.
ZORVIK_EXPORT bool getEnvironmentValueList(const char* name, char separator,
                                           std::vector<std::string>& values);
// A path is used as it is; a bare file name goes into the default log directory.
ZORVIK_EXPORT bool get_fullpath(char* out, size_t outSize, const char* nameOrPath);
// The default log directory; outSize must be at least 1024.
ZORVIK_EXPORT bool getDefaultOutputPath(char* out, size_t outSize);
// True when a directory exists at path afterwards (created with its ancestors).
ZORVIK_EXPORT bool createDirectory(const char* path);
// The host application's name; module is not used.
ZORVIK_EXPORT bool getModuleFileName(void* module, char* out, size_t outSize, bool stripExtension);

// The settings file in the host application's resources directory; outSize
// must be at least 1024.
ZORVIK_EXPORT bool createFilePathFromModulePath(const char* name, char* out, size_t outSize);
// Applies the settings file's "logging" dictionary to record; true when
// logging may go on with the record as now filled (also when there is no file).
ZORVIK_EXPORT bool readLogInfoWithFile(const char* path, tagAPPLOGGER_INFO_t* record);
ZORVIK_EXPORT bool read_loginfo_from(const char* path, tagAPPLOGGER_INFO_t* record);

// Values of a property list read by the settings reader.
namespace comlog {
class PlistObject;
class PlistDictionary;
}  // namespace comlog

// The value stored under key, or null; owned by the dictionary.
ZORVIK_EXPORT const comlog::PlistObject* getObjectValueFromDictionary(
    const comlog::PlistDictionary* dictionary, const char* key);

// Hands one record to the plug-in's "alWrite", loading the plug-in first when needed.
ZORVIK_EXPORT void logging_by_AppLogger(const char* srcFile, unsigned int line,
                                        const tagAPPLOGGER_INFO_t* record, char level,
                                        unsigned int code, const char* message);

#endif
