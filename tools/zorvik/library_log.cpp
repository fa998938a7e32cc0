#include "library_log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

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

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

}  // namespace

LibraryLog::~LibraryLog() {
    if (!path_.empty()) unlink(path_.c_str());
}

void LibraryLog::start(const std::string& level, bool echo) {
    echo_ = echo;
    std::string pattern = temporaryDirectory() + "/zorvik-log-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        // Without a private file the records are dropped: a device is never written.
        setenv(kLoggingVariable, (level + ",/dev/null").c_str(), 1);
        return;
    }
    close(fd);
    path_ = name.data();
    setenv(kLoggingVariable, (level + "," + path_).c_str(), 1);
}

std::string LibraryLog::takeFailures() {
    if (path_.empty()) return {};
    FILE* file = std::fopen(path_.c_str(), "rb");
    if (file == nullptr) return {};
    std::string text;
    if (std::fseek(file, offset_, SEEK_SET) == 0) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    }
    std::fclose(file);

    std::string failures;
    size_t start = 0;
    // Only whole records: the plug-in writes each one with its line end.
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (echo_) std::fprintf(stderr, "%s\n", line.c_str());
        // time, [AppId,] level, code, file, line, component, message
        const std::vector<std::string> fields = splitFields(line);
        if (fields.size() < 7 || fields[fields.size() - 6] != "e") continue;
        if (!failures.empty()) failures += "; ";
        failures += fields.back();
    }
    offset_ += static_cast<long>(start);
    return failures;
}
