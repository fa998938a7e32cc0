#include "record_text.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace tovkel {
namespace {

bool isSeparatorByte(char c, const Separators& separators) {
    return separators.field.find(c) != std::string::npos ||
           separators.record.find(c) != std::string::npos;
}

void appendHexEscape(std::string& out, unsigned char c) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    out += hex;
}

void appendEscaped(std::string& out, const char* text, const Separators& separators) {
    if (text == nullptr) return;
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\t': out += "\\t"; continue;
        case '\r': out += "\\r"; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7f || isSeparatorByte(*p, separators)) {
            appendHexEscape(out, c);
        } else {
            out += *p;
        }
    }
}

}  // namespace

std::string localTimeStamp() {
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local = {};
    const time_t seconds = now.tv_sec;
    if (localtime_r(&seconds, &local) == nullptr) return std::string();
    char text[32];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03d",
                  static_cast<int>(now.tv_nsec / 1000000));
    return text;
}

std::string formatRecord(const std::string& timeStamp, const RecordFields& fields,
                         const Separators& separators) {
    const char levelText[2] = {fields.level, '\0'};
    std::string out;
    out.reserve(128 + std::strlen(fields.message));
    out += timeStamp;
    out += separators.field;
    if (fields.appId[0] != '\0') {
        appendEscaped(out, fields.appId, separators);
        out += separators.field;
    }
    if (fields.level == '\0') {
        out += "\\x00";
    } else {
        appendEscaped(out, levelText, separators);
    }
    out += separators.field;
    out += std::to_string(fields.code);
    out += separators.field;
    appendEscaped(out, fields.srcFile, separators);
    out += separators.field;
    out += std::to_string(fields.line);
    out += separators.field;
    appendEscaped(out, fields.component, separators);
    if (fields.subComponent != nullptr && fields.subComponent[0] != '\0') {
        out += '/';
        appendEscaped(out, fields.subComponent, separators);
    }
    out += separators.field;
    appendEscaped(out, fields.message, separators);
    out += separators.record;
    return out;
}

}  // namespace tovkel
