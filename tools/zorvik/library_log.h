// The library's log records during one run of the tool. The log facility is
// pointed at a private file through its environment variable, so that a
// failure can be told in one line with the reason the library logged, and
// --log can show every record on standard error.
#ifndef ZORVIK_TOOL_LIBRARY_LOG_H
#define ZORVIK_TOOL_LIBRARY_LOG_H

#include <string>

class LibraryLog {
public:
    LibraryLog() = default;
    ~LibraryLog();
    LibraryLog(const LibraryLog&) = delete;
    LibraryLog& operator=(const LibraryLog&) = delete;

    // Call before the first library call. level: the most verbose level kept
    // ("e", "i" or "d"); echo: copy every record to standard error.
    void start(const std::string& level, bool echo);
    // The messages of the failure records (level 'e') logged since the last
    // call, joined by "; "; empty when there were none.
    std::string takeFailures();

private:
    std::string path_;
    long offset_ = 0;
    bool echo_ = false;
};

#endif
