#include "record_text.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "zv_plinth/os_depend.h"

namespace tovkel {
namespace {

// The bytes that are not written as they are, looked up once per record.
class EscapedBytes {
public:
    explicit EscapedBytes(const Separators& separators) {
        for (unsigned c = 0; c < 0x20; ++c) escaped_[c] = true;
        escaped_[0x7f] = true;
        escaped_[static_cast<unsigned char>('\\')] = true;
        for (unsigned char c : separators.field) escaped_[c] = true;
        for (unsigned char c : separators.record) escaped_[c] = true;
    }
    bool operator[](unsigned char c) const { return escaped_[c]; }

private:
    bool escaped_[256] = {};
};

void appendHexEscape(std::string& out, unsigned char c) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    out += hex;
}

void appendEscaped(std::string& out, const char* text, const EscapedBytes& escaped) {
    if (text == nullptr) return;
    const char* plain = text;
    for (const char* p = text;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c != '\0' && !escaped[c]) continue;
        out.append(plain, static_cast<size_t>(p - plain));
        if (c == '\0') return;
        plain = p + 1;
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: appendHexEscape(out, c); break;
        }
    }
}

}  // namespace

std::string localTimeStamp() {
    const long long now = plinth::os::wallClockNanoseconds();
    tm local = {};
    const time_t seconds = static_cast<time_t>(now / 1000000000LL);
    if (localtime_r(&seconds, &local) == nullptr) return std::string();
    char text[32];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03d",
                  static_cast<int>(now % 1000000000LL / 1000000));
    return text;
}

std::string formatRecord(const std::string& timeStamp, const RecordFields& fields,
                         const Separators& separators) {
    const char levelText[2] = {fields.level, '\0'};
    const EscapedBytes escaped(separators);
    std::string out;
    out.reserve(128 + std::strlen(fields.message));
    out += timeStamp;
    out += separators.field;
    if (fields.appId[0] != '\0') {
        appendEscaped(out, fields.appId, escaped);
        out += separators.field;
    }
    if (fields.level == '\0') {
        out += "\\x00";
    } else {
        appendEscaped(out, levelText, escaped);
    }
    out += separators.field;
    out += std::to_string(fields.code);
    out += separators.field;
    appendEscaped(out, fields.srcFile, escaped);
    out += separators.field;
    out += std::to_string(fields.line);
    out += separators.field;
    appendEscaped(out, fields.component, escaped);
    if (fields.subComponent != nullptr && fields.subComponent[0] != '\0') {
        out += '/';
        appendEscaped(out, fields.subComponent, escaped);
    }
    out += separators.field;
    appendEscaped(out, fields.message, escaped);
    out += separators.record;
    return out;
}

}  // namespace tovkel
