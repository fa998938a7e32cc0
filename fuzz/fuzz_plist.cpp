// The settings-file reader on arbitrary bytes (XML and "bplist00" property
// lists): it must never break the record it fills.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "fuzz_logging.h"
#include "zorvik/comlog.hpp"

namespace {

// mkstemp overwrites the six X's in place, so this must be a writable array, and the other
// functions can use it only after initialization.
char settingsPath[] = "/tmp/zorvik-fuzz-plist-XXXXXX";

void removeSettingsFile() { unlink(settingsPath); }

void require(bool condition) {
    if (!condition) abort();
}

// The search stops at the field's size, so a completely filled FieldSep of 3 bytes fails here
// instead of being read on into RecordSep.
bool terminated(const char* field, size_t size) { return memchr(field, '\0', size) != nullptr; }

void writeSettings(const uint8_t* data, size_t size) {
    FILE* file = fopen(settingsPath, "wb");
    require(file != nullptr);
    require(size == 0 || fwrite(data, 1, size, file) == size);
    // Closing flushes buffered bytes, so a late write error aborts here, before the reader opens
    // the file.
    require(fclose(file) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zorvik_fuzz::routeLogToTempFile();
    const int fd = mkstemp(settingsPath);
    require(fd >= 0);
    close(fd);
    atexit(removeSettingsFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeSettings(data, size);
    tagAPPLOGGER_INFO_t record;
    // Every field starts out terminated, so a missing NUL afterwards comes from the reader.
    memset(&record, 0, sizeof record);
    // The result is ignored because the record must stay well formed even when the input is
    // rejected.
    read_loginfo_from(settingsPath, &record);
    require(terminated(record.path, sizeof record.path));
    require(terminated(record.AppId, sizeof record.AppId));
    require(terminated(record.FieldSep, sizeof record.FieldSep));
    require(terminated(record.RecordSep, sizeof record.RecordSep));
    require(terminated(record.level, sizeof record.level));
    return 0;
}
