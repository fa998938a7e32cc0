/*
 * Builds the text of one log record and the local time stamp that opens it. formatRecord takes the
 * shared escape table for tab and newline, or builds one for the caller's separators, and runs the
 * text fields through appendEscaped; the time stamp, numbers and separators go in as they are.
 * localTimeStamp stands apart: formatRecord is given the time as an argument and reads no clock.
 * The shared table is the only state kept between calls and does not change once built.
 */
#include "record_text.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "plinth/os_depend.h"

namespace tovkel {
namespace {

// The bytes that are not written as they are, looked up once per record.
class EscapedBytes {
public:
    // The backslash is marked too, or a literal \n in a message would read like an escaped
    // newline. Each byte of a longer separator counts by itself: with "; " every semicolon and
    // every space in a field is escaped.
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

// Copies each run of plain bytes in one piece: a, tab, b goes out as "a", "\t", "b". A null text
// adds nothing, which leaves its field empty.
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

// value, known to be in range, as exactly width decimal digits.
char* putDigits(char* at, int value, int width) {
    // Fills from the right, so 7 with width 3 becomes 007.
    for (int i = width - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return at + width;
}

}  // namespace

TimeStamp localTimeStamp() {
    TimeStamp stamp = {};
    const long long now = plinth::os::wallClockNanoseconds();
    tm local = {};
    const time_t seconds = static_cast<time_t>(now / 1000000000LL);
    if (localtime_r(&seconds, &local) == nullptr) return stamp;
    const int year = local.tm_year + 1900;
    // Negative for a time before 1970, because % keeps the sign; the digit path below is then
    // skipped.
    const int millis = static_cast<int>(now % 1000000000LL / 1000000);
    // Digit by digit, what strftime and "%03d" give for every year of four digits.
    if (year >= 1000 && year <= 9999 && millis >= 0) {
        char* at = stamp.text;
        at = putDigits(at, year, 4);
        *at++ = '-';
        at = putDigits(at, local.tm_mon + 1, 2);
        *at++ = '-';
        at = putDigits(at, local.tm_mday, 2);
        *at++ = ' ';
        at = putDigits(at, local.tm_hour, 2);
        *at++ = ':';
        at = putDigits(at, local.tm_min, 2);
        *at++ = ':';
        at = putDigits(at, local.tm_sec, 2);
        *at++ = '.';
        // No terminator is written: the zeroed stamp already holds one after the 23 characters.
        putDigits(at, millis, 3);
        return stamp;
    }
    const size_t length = std::strftime(stamp.text, sizeof stamp.text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(stamp.text + length, sizeof stamp.text - length, ".%03d", millis);
    return stamp;
}

std::string formatRecord(const char* timeStamp, const RecordFields& fields,
                         const Separators& separators) {
    const char levelText[2] = {fields.level, '\0'};
    // Tab and newline are control bytes, escaped anyway: the default
    // separators add nothing to the table every record starts from.
    static const EscapedBytes kDefaultEscapes(Separators{"\t", "\n"});
    const bool defaults = separators.field == "\t" && separators.record == "\n";
    std::optional<EscapedBytes> custom;
    // The reference may point into custom, which therefore has to live until the return.
    const EscapedBytes& escaped = defaults ? kDefaultEscapes : custom.emplace(separators);
    std::string out;
    // message is measured here, before appendEscaped could accept a null, so it must not be null;
    // appId is read directly below and must not be null either.
    out.reserve(128 + std::strlen(fields.message));
    out += timeStamp;
    out += separators.field;
    if (fields.appId[0] != '\0') {
        appendEscaped(out, fields.appId, escaped);
        out += separators.field;
    }
    // A zero level would end levelText at once and leave the field empty, so its escape is written
    // out.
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
