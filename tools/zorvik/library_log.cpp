#include "library_log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "library_records.h"

namespace {

const char kLoggingVariable[] = "TARSEL_QV_FLEETKIT_COMLIB_LOGGING";
// The settings record holds a path of at most 259 bytes.
constexpr size_t kMaxLogPath = 259;

std::string temporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    // The variable's value is cut at commas, so a path with one cannot be used.
    if (dir != nullptr && dir[0] == '/' && std::string(dir).find(',') == std::string::npos &&
        std::string(dir).size() < kMaxLogPath - 32)
        return dir;
    return "/tmp";
}

// e, i, d: a higher rank is more verbose.
int rankOf(const std::string& level) {
    if (level == "e") return 0;
    if (level == "i") return 1;
    if (level == "d") return 2;
    return -1;
}

}  // namespace

LibraryLog::~LibraryLog() {
    if (!path_.empty()) unlink(path_.c_str());
}

void LibraryLog::start(const std::string& echoLevel) {
    echoRank_ = rankOf(echoLevel);
    std::string pattern = temporaryDirectory() + "/zorvik-log-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        // Without a private file the records are dropped: a device is never written.
        setenv(kLoggingVariable, "e,/dev/null", 1);
        return;
    }
    close(fd);
    path_ = name.data();
    setenv(kLoggingVariable, ("d," + path_).c_str(), 1);
}

LoggedRecords LibraryLog::take() {
    LoggedRecords records;
    if (path_.empty()) return records;
    FILE* file = std::fopen(path_.c_str(), "rb");
    if (file == nullptr) return records;
    std::string text;
    if (std::fseek(file, offset_, SEEK_SET) == 0) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    }
    std::fclose(file);

    size_t start = 0;
    // Only whole records: the plug-in writes each one with its line end.
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        LogRecord record;
        if (!parseRecord(line, record)) continue;
        const int rank = rankOf(record.level);
        if (rank >= 0 && rank <= echoRank_) std::fprintf(stderr, "%s\n", line.c_str());
        if (record.level == "e") records.failures.push_back(record.message);
        if (record.level == "d") records.diagnostics.push_back(record.message);
    }
    offset_ += static_cast<long>(start);
    return records;
}

std::string LibraryLog::takeFailures() {
    std::string joined;
    for (const std::string& failure : take().failures) {
        if (!joined.empty()) joined += "; ";
        joined += failure;
    }
    return joined;
}
