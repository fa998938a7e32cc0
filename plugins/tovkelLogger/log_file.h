// Appending whole records to a log file shared by threads and processes.
#ifndef TOVKEL_LOG_FILE_H
#define TOVKEL_LOG_FILE_H

#include <string>

namespace tovkel {

struct FileLimits {
    unsigned long long maxsize;  // 0: no limit
    int rotation;                // older files kept as path.1 ... path.N
};

// Appends record to the regular file at path, creating the file and its
// directory when missing and rotating first when the file would pass maxsize
// (a rotation that cannot have the lock in time is skipped, not the record).
// Either the whole record is written or nothing is; false when it was dropped.
bool appendRecord(const char* path, const std::string& record, const FileLimits& limits);

}  // namespace tovkel

#endif
