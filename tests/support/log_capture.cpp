/*
 * Points the logger's environment variable at a file in a private directory and turns what is
 * appended there into records. take() and has() both first call readNewRecords, which reads on
 * from the last offset, cuts the text into lines and queues those that parseLogRecord accepts.
 * take() empties that queue, while has() only searches it. The variable belongs to the whole
 * process, so nested captures must end in reverse order for each to restore the right value.
 */
#include "log_capture.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

const char kVariable[] = "TARSEL_QV_FLEETKIT_COMLIB_LOGGING";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes the plug-in's escaping: \\ \n \t \r and \xHH.
std::string unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Consuming the escaped character here keeps an escaped backslash followed by n from being
        // read as a line break.
        const char next = text[++i];
        if (next == 'n') {
            out += '\n';
        } else if (next == 't') {
            out += '\t';
        } else if (next == 'r') {
            out += '\r';
        } else if (next == 'x' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // \x41 gives 4 * 16 + 1 = 65, the letter A; the two digits are then skipped.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            // Covers the escaped backslash, and drops the backslash of an unknown or incomplete
            // escape.
            out += next;
        }
    }
    return out;
}

// Keeps empty fields so that positions stay fixed: two tabs in a row give an empty field between
// them. It must run before unescape, which can produce tabs inside a field.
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

bool parseUnsigned(const std::string& text, unsigned* out) {
    // The digit check keeps out the signs and leading blanks that strtoul would accept.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *out = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

// rmdir needs an empty directory, so the files directly in it go first, whatever their names.
void removeTree(const std::string& directory) {
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((directory + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(directory.c_str());
}

}  // namespace

bool parseLogRecord(const std::string& line, LogRecord* record) {
    std::vector<std::string> fields = splitFields(line);
    // With an AppId the record has one field more, right after the time.
    if (fields.size() == 8) fields.erase(fields.begin() + 1);
    // From here the order is time, level, code, file, line, component, message.
    if (fields.size() != 7) return false;
    const std::string level = unescape(fields[1]);
    if (level.size() != 1) return false;
    record->time = fields[0];
    record->level = level[0];
    record->file = unescape(fields[3]);
    record->component = unescape(fields[5]);
    record->message = unescape(fields[6]);
    // The numbers are checked last, so after false the record may be partly filled and must not be
    // used.
    return parseUnsigned(fields[2], &record->code) && parseUnsigned(fields[4], &record->line);
}

LogCapture::LogCapture() {
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is unset or relative is passed over, so the log path stays valid if the
    // working directory changes.
    std::string base = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
    std::string templ = base + "/zorvik-logcapture-XXXXXX";
    // mkdtemp writes the final name into templ, which is why directory_ is set after it. A throw
    // here leaves the environment unchanged.
    if (mkdtemp(&templ[0]) == nullptr) throw std::runtime_error("LogCapture: mkdtemp failed");
    directory_ = templ;
    path_ = directory_ + "/capture.log";
    // Copied before setenv, which may invalidate the pointer. The flag tells a variable set to
    // nothing from one that was not set.
    if (const char* previous = std::getenv(kVariable)) {
        hadVariable_ = true;
        previousValue_ = previous;
    }
    setenv(kVariable, ("d," + path_).c_str(), 1);
}

LogCapture::~LogCapture() {
    if (hadVariable_) {
        setenv(kVariable, previousValue_.c_str(), 1);
    } else {
        unsetenv(kVariable);
    }
    removeTree(directory_);
}

void LogCapture::readNewRecords() {
    std::ifstream in(path_, std::ios::binary);
    // Until the file exists there is simply nothing new.
    if (!in) return;
    in.seekg(0, std::ios::end);
    const long long size = static_cast<long long>(in.tellg());
    // A rotated file starts again from the beginning.
    if (size < readOffset_) {
        // With 900 bytes read and a file of only 120, reading restarts at 0, and the unfinished
        // line of the old file is dropped so that it is not joined to the new one.
        readOffset_ = 0;
        partialLine_.clear();
    }
    in.seekg(readOffset_);
    std::string chunk(static_cast<size_t>(size - readOffset_), '\0');
    in.read(&chunk[0], static_cast<std::streamsize>(chunk.size()));
    // Trimmed to what was really read, so the offset moves on by exactly that much.
    chunk.resize(static_cast<size_t>(in.gcount()));
    readOffset_ += static_cast<long long>(chunk.size());
    // A read can end in the middle of a line; its start waits here until a later read brings the
    // rest.
    partialLine_ += chunk;
    size_t start = 0;
    for (size_t end = partialLine_.find('\n'); end != std::string::npos;
         end = partialLine_.find('\n', start)) {
        LogRecord record;
        if (parseLogRecord(partialLine_.substr(start, end - start), &record)) {
            pending_.push_back(record);
        }
        start = end + 1;
    }
    // Removes the finished lines and keeps the text after the last line break.
    partialLine_.erase(0, start);
}

std::vector<LogRecord> LogCapture::take() {
    readNewRecords();
    std::vector<LogRecord> records;
    records.swap(pending_);
    return records;
}

bool LogCapture::has(char level, const std::string& message) {
    readNewRecords();
    // Records stay queued, so a later has() or take() still sees them.
    for (const LogRecord& record : pending_) {
        if (record.level == level && record.message == message) return true;
    }
    return false;
}

std::string LogCapture::path() const { return path_; }
