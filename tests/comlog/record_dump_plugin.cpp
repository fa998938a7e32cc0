// A stand-in for the logger plug-in that shows the tests exactly what
// "alWrite" received: every argument and every field of the settings
// record, appended as "key=value" lines to the file named by
// $COMLOG_TEST_DUMP, one block per call ended by a line "end".
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "zorvik/applogger_info.h"
#include "zorvik/export.h"

namespace {

// Copies text up to its first NUL, or up to capacity when a record array is full and has no
// terminator, so the read stays inside the array. A newline would end the "key=value" line early,
// so it becomes \n, and a backslash is doubled to keep the two apart.
std::string escaped(const char* text, size_t capacity) {
    std::string out;
    for (size_t i = 0; i < capacity && text[i] != '\0'; ++i) {
        if (text[i] == '\\') {
            out += "\\\\";
        } else if (text[i] == '\n') {
            out += "\\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

void add(std::string& block, const char* key, const std::string& value) {
    block += key;
    block += '=';
    block += value;
    block += '\n';
}

}  // namespace

extern "C" ZORVIK_EXPORT void alWrite(const char* srcFile, unsigned int line,
                                      const tagAPPLOGGER_INFO_t* record, const char* component,
                                      const char* subComponent, unsigned int code, int level,
                                      const char* message) {
    const char* dump = std::getenv("COMLOG_TEST_DUMP");
    // The record is dereferenced below, so a null one ends the call here and leaves no block.
    if (dump == nullptr || record == nullptr) return;
    // Zero-filled, so that without a callback the text is empty and the line reads "runtime=0:".
    char runtime[64] = {};
    const bool runtimeOk = record->pfnGetRuntimeLogLevel != nullptr &&
                           record->pfnGetRuntimeLogLevel(runtime, sizeof runtime);
    std::string block;
    add(block, "path", escaped(record->path, sizeof record->path));
    add(block, "AppId", escaped(record->AppId, sizeof record->AppId));
    add(block, "FieldSep", escaped(record->FieldSep, sizeof record->FieldSep));
    add(block, "RecordSep", escaped(record->RecordSep, sizeof record->RecordSep));
    add(block, "level", escaped(record->level, sizeof record->level));
    add(block, "maxsize", std::to_string(record->maxsize));
    add(block, "rotation", std::to_string(record->rotation));
    // The digit is the callback's answer and the text is what it left in the buffer, shown even
    // after a no: "1:d" is a yes with level d.
    add(block, "runtime", std::string(runtimeOk ? "1:" : "0:") + escaped(runtime, sizeof runtime));
    add(block, "srcFile", escaped(srcFile, std::strlen(srcFile)));
    add(block, "line", std::to_string(line));
    add(block, "component", escaped(component, std::strlen(component)));
    add(block, "subComponent", escaped(subComponent, std::strlen(subComponent)));
    add(block, "code", std::to_string(code));
    // Written as a number so that sign extension stays visible; 'e' gives 101.
    add(block, "levelArgument", std::to_string(level));
    add(block, "message", escaped(message, std::strlen(message)));
    block += "end\n";
    // The block is complete by now and goes out in one appending write, so a later call adds its
    // block after this one.
    const int fd = open(dump, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const ssize_t written = write(fd, block.data(), block.size());
    (void)written;
    close(fd);
}
