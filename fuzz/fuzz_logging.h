// Keeps the fuzz targets' own failure records cheap: failures only, into a
// log file of this process (the plug-in writes regular files only), removed
// at exit with its rotated copies. A caller that set the routing variable keeps it.
#ifndef ZORVIK_FUZZ_LOGGING_H
#define ZORVIK_FUZZ_LOGGING_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <initializer_list>

namespace zorvik_fuzz {

constexpr size_t kLogPathSize = 64;

inline char* logFilePath() {
    static char path[kLogPathSize];
    return path;
}

// The file and the two older ones the plug-in keeps by default.
inline void removeLogFile() {
    char rotated[kLogPathSize + 2];
    for (const char* suffix : {"", ".1", ".2"}) {
        snprintf(rotated, sizeof rotated, "%s%s", logFilePath(), suffix);
        unlink(rotated);
    }
}

inline void routeLogToTempFile() {
    const char* kVariable = "TARSEL_QV_FLEETKIT_COMLIB_LOGGING";
    if (getenv(kVariable) != nullptr) return;
    snprintf(logFilePath(), kLogPathSize, "/tmp/zorvik-fuzz-%ld.log", static_cast<long>(getpid()));
    char value[80];
    snprintf(value, sizeof value, "e,%s", logFilePath());
    setenv(kVariable, value, 1);
    atexit(removeLogFile);
}

}  // namespace zorvik_fuzz

#endif
