// Reading, in a test, the records that the logger plug-in wrote for this
// process: the real route (environment variable, settings record, plug-in
// beside libzorvik.so), no mock of the log call.
#ifndef ZORVIK_TEST_LOG_CAPTURE_H
#define ZORVIK_TEST_LOG_CAPTURE_H

#include <string>
#include <vector>

struct LogRecord {
    std::string time;
    char level;
    unsigned code;
    std::string file;
    unsigned line;
    std::string component;
    std::string message;
};

// One record line of the plug-in with the default separators, escapes undone;
// false when the line is not a record.
bool parseLogRecord(const std::string& line, LogRecord* record);

// Captures what the plug-in writes for this process: makes a private temporary
// log file, sets TARSEL_QV_FLEETKIT_COMLIB_LOGGING to "d,<that file>" (most
// verbose) and restores the variable and removes the file on destruction.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Records written since the last take(), then forgets them.
    std::vector<LogRecord> take();
    // True when a record with this level and exactly this message was written
    // since the last take().
    bool has(char level, const std::string& message);
    std::string path() const;

private:
    void readNewRecords();

    std::string directory_;
    std::string path_;
    bool hadVariable_ = false;
    std::string previousValue_;
    long long readOffset_ = 0;
    std::string partialLine_;
    std::vector<LogRecord> pending_;
};

#endif
