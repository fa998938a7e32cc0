/// \file zorvik/comlog.hpp
/// \brief The log facility: one call that formats a record and routes it to
/// the logger plug-in "tovkelLogger.plugin" beside libzorvik.so. Nothing here
/// fails towards the caller: a message that cannot be routed is dropped.
/// Buffers are the caller's; nothing here is for the caller to free.
#ifndef ZORVIK_COMLOG_HPP
#define ZORVIK_COMLOG_HPP

#include <cstddef>
#include <string>
#include <vector>

#include "zorvik/applogger_info.h"
#include "zorvik/export.h"
#include "zorvik/plinth.hpp"

/// Formats a record printf-style and routes it.
/// \param srcFile the call site's source file
/// \param line the call site's line
/// \param level 'e' failures, 'd' diagnostics, 'i' notes
/// \param code 0, or the error code of the failed operation
/// \param format a printf format, followed by its arguments
ZORVIK_EXPORT void logging(const char* srcFile, unsigned int line, char level, unsigned int code,
                           const char* format, ...) __attribute__((format(printf, 5, 6)));
/// The second half of logging(), for a message already formatted.
/// \param srcFile the call site's source file
/// \param line the call site's line
/// \param level 'e', 'd' or 'i'
/// \param code 0, or the error code of the failed operation
/// \param message the message
ZORVIK_EXPORT void output_logging(const char* srcFile, unsigned int line, char level,
                                  unsigned int code, const char* message);

/// The runtime log level: element 0 of TARSEL_QV_FLEETKIT_COMLIB_LOGGING.
/// \param out where the level goes
/// \param outSize out's size in bytes
/// \return true only when it fitted whole.
ZORVIK_EXPORT bool get_runtime_loglevel(char* out, size_t outSize);
/// An environment variable cut at every separator.
/// \param name the variable's name
/// \param separator the separator
/// \param values out: the pieces
/// \return false when the variable is not set.
ZORVIK_EXPORT bool getEnvironmentValueList(const char* name, char separator,
                                           std::vector<std::string>& values);
/// The log file's path: a path is used as it is; a bare file name goes into
/// the default log directory.
/// \param out where the path goes
/// \param outSize out's size in bytes
/// \param nameOrPath a file name or a path
/// \return true when out holds the path.
ZORVIK_EXPORT bool get_fullpath(char* out, size_t outSize, const char* nameOrPath);
/// The default log directory.
/// \param out where the path goes
/// \param outSize out's size: 1024 at least
/// \return true when out holds the path.
ZORVIK_EXPORT bool getDefaultOutputPath(char* out, size_t outSize);
/// Creates a directory with its ancestors.
/// \param path the directory's path
/// \return true when a directory exists at path afterwards.
ZORVIK_EXPORT bool createDirectory(const char* path);
/// The host application's name.
/// \param module not used
/// \param out where the name goes
/// \param outSize out's size in bytes
/// \param stripExtension whether to drop the name's extension
/// \return true when out holds the name.
ZORVIK_EXPORT bool getModuleFileName(void* module, char* out, size_t outSize, bool stripExtension);

/// The path of a settings file in the host application's resources directory.
/// \param name the file's name
/// \param out where the path goes
/// \param outSize out's size: 1024 at least
/// \return true when out holds the path.
ZORVIK_EXPORT bool createFilePathFromModulePath(const char* name, char* out, size_t outSize);
/// Applies the settings file's "logging" dictionary to a settings record.
/// \param path the settings file's path
/// \param record the record to fill
/// \return true when logging may go on with the record as now filled (also
///         when there is no file).
ZORVIK_EXPORT bool readLogInfoWithFile(const char* path, tagAPPLOGGER_INFO_t* record);
/// The same as readLogInfoWithFile(); null arguments give false.
/// \param path the settings file's path
/// \param record the record to fill
/// \return as readLogInfoWithFile().
ZORVIK_EXPORT bool read_loginfo_from(const char* path, tagAPPLOGGER_INFO_t* record);

/// Values of a property list read by the settings reader (opaque here).
namespace comlog {
class PlistObject;
class PlistDictionary;
}  // namespace comlog

/// A value of a settings dictionary.
/// \param dictionary the dictionary
/// \param key the key
/// \return the value stored under key, owned by the dictionary; or null.
ZORVIK_EXPORT const comlog::PlistObject* getObjectValueFromDictionary(
    const comlog::PlistDictionary* dictionary, const char* key);

/// Hands one record to the plug-in's "alWrite", loading the plug-in first when needed.
/// \param srcFile the call site's source file
/// \param line the call site's line
/// \param record the settings record
/// \param level 'e', 'd' or 'i'
/// \param code the record's code
/// \param message the message
ZORVIK_EXPORT void logging_by_AppLogger(const char* srcFile, unsigned int line,
                                        const tagAPPLOGGER_INFO_t* record, char level,
                                        unsigned int code, const char* message);

#endif
