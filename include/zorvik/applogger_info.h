/**
 * \file zorvik/applogger_info.h
 * \brief The settings record handed to the logger plug-in's "alWrite" entry.
 *
 * It is a binary interface shared with the plug-in: byte-packed, and laid out
 * identically by every compiler that builds either side.
 */
#ifndef ZORVIK_APPLOGGER_INFO_H
#define ZORVIK_APPLOGGER_INFO_H

#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#pragma pack(push, 1)
/** The log settings of one record. Texts are NUL-terminated. */
typedef struct tagAPPLOGGER_INFO_t {
    char path[260];    /**< the log file's path */
    char AppId[128];   /**< the application's identifier */
    char FieldSep[3];  /**< the field separator, at most 2 bytes */
    char RecordSep[3]; /**< the record separator, at most 2 bytes */
    /** Through which the plug-in reads the runtime level (get_runtime_loglevel()). */
    bool (*pfnGetRuntimeLogLevel)(char* out, size_t outSize);
    char level[64];             /**< the configured level */
    unsigned long long maxsize; /**< the size at which the log file rotates */
    int rotation;               /**< how many rotated files are kept */
} tagAPPLOGGER_INFO_t;
#pragma pack(pop)

/** \cond */
#ifdef __cplusplus
#define ZORVIK_STATIC_ASSERT static_assert
#else
#define ZORVIK_STATIC_ASSERT _Static_assert
#endif

ZORVIK_STATIC_ASSERT(offsetof(tagAPPLOGGER_INFO_t, path) == 0, "path offset");
ZORVIK_STATIC_ASSERT(offsetof(tagAPPLOGGER_INFO_t, AppId) == 260, "AppId offset");
ZORVIK_STATIC_ASSERT(offsetof(tagAPPLOGGER_INFO_t, FieldSep) == 388, "FieldSep offset");
ZORVIK_STATIC_ASSERT(offsetof(tagAPPLOGGER_INFO_t, RecordSep) == 391, "RecordSep offset");
ZORVIK_STATIC_ASSERT(offsetof(tagAPPLOGGER_INFO_t, pfnGetRuntimeLogLevel) == 394,
                     "callback offset");
ZORVIK_STATIC_ASSERT(offsetof(tagAPPLOGGER_INFO_t, level) == 394 + sizeof(void*), "level offset");
ZORVIK_STATIC_ASSERT(offsetof(tagAPPLOGGER_INFO_t, maxsize) == 458 + sizeof(void*),
                     "maxsize offset");
ZORVIK_STATIC_ASSERT(offsetof(tagAPPLOGGER_INFO_t, rotation) == 466 + sizeof(void*),
                     "rotation offset");
ZORVIK_STATIC_ASSERT(sizeof(tagAPPLOGGER_INFO_t) == 470 + sizeof(void*), "record size");
ZORVIK_STATIC_ASSERT(sizeof(void*) == 8 ? sizeof(tagAPPLOGGER_INFO_t) == 478
                                        : sizeof(tagAPPLOGGER_INFO_t) == 474,
                     "record size per build");
/** \endcond */

/** Signature of the plug-in's entry "alWrite" (looked up by name with dlsym). */
typedef void (*zorvik_alWrite_fn)(const char* srcFile, unsigned int line,
                                  const tagAPPLOGGER_INFO_t* record, const char* component,
                                  const char* subComponent, unsigned int code, int level,
                                  const char* message);

/** Signature of the plug-in's optional entry "alDropsLevel": nonzero when the
 * plug-in drops every record of this level whatever the settings record
 * holds, judged from the runtime level the callback gives alone; zero when
 * that depends on the record. A caller may then skip building the record. */
typedef int (*zorvik_alDropsLevel_fn)(int level,
                                      bool (*pfnGetRuntimeLogLevel)(char* out, size_t outSize));

#endif
