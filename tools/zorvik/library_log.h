// The library's log records during one run of the tool. The log facility is
// pointed at a private file through its environment variable, so that a
// failure can be told in one line with the reason the library logged, and
// --log can show the records on standard error.
#ifndef ZORVIK_TOOL_LIBRARY_LOG_H
#define ZORVIK_TOOL_LIBRARY_LOG_H

#include <string>
#include <vector>

// What the library logged since the last look.
struct LoggedRecords {
    std::vector<std::string> failures;     // messages of level 'e'
    std::vector<std::string> diagnostics;  // messages of level 'd'
};

class LibraryLog {
public:
    LibraryLog() = default;
    ~LibraryLog();
    LibraryLog(const LibraryLog&) = delete;
    LibraryLog& operator=(const LibraryLog&) = delete;

    // Call before the first library call. Every level is kept in the private
    // file, because the parser's diagnostics tell where a document is
    // malformed; echoLevel ("e", "i" or "d", empty for none) is the most
    // verbose level copied to standard error.
    void start(const std::string& echoLevel);
    // The records logged since the last call.
    LoggedRecords take();
    // The messages of the failure records logged since the last call, joined
    // by "; "; empty when there were none.
    std::string takeFailures();

private:
    std::string path_;
    long offset_ = 0;
    int echoRank_ = -1;
};

#endif
