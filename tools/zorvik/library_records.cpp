/*
 * Takes apart the library's log lines and finds the reason for a failure in their messages.
 * parseRecord() splits a line at its tabs and undoes the escapes of the two fields it needs. The
 * resulting message can go to parseErrorPlace() for a position in malformed XML, or to
 * xpathFailureWords() for an XPath error, which falls back on the table in xpathCodeWords(). The
 * two message readers share small helpers that move a position forward through the text.
 */
#include "library_records.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    // The rest after the last tab is a field too, even when empty: "a\t\tb" gives three fields and
    // an empty line gives one.
    fields.push_back(line.substr(start));
    return fields;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decimal digits at text[at...]: false when there are none or too many.
bool readNumber(const std::string& text, size_t& at, unsigned long& value) {
    const size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 12)
        value = value * 10 + static_cast<unsigned long>(text[at++] - '0');
    // The loop stops after 12 digits, so a 13th is still waiting at this point and makes the
    // number fail instead of being cut short.
    return at > start && (at == text.size() || text[at] < '0' || text[at] > '9');
}

bool expect(const std::string& text, size_t& at, const char* literal) {
    const std::string expected(literal);
    // A text that ends too early compares as different. The position moves only on a match and
    // must not lie beyond the end of the text, where compare() would throw.
    if (text.compare(at, expected.size(), expected) != 0) return false;
    at += expected.size();
    return true;
}

}  // namespace

std::string unescapeField(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char next = field[++i];
        switch (next) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            const int high = i + 1 < field.size() ? hexDigit(field[i + 1]) : -1;
            const int low = i + 2 < field.size() ? hexDigit(field[i + 2]) : -1;
            // Without two hex digits only "\x" is written and i stays on the x, so the following
            // characters are copied as ordinary text: "\x4g" comes out unchanged.
            if (high < 0 || low < 0) {
                out += "\\x";
                break;
            }
            // "\x41" gives 4 * 16 + 1 = 65, the letter A; the two digits are then skipped.
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            // Not an escape the plug-in writes: kept as it stands.
            out += '\\';
            out += next;
        }
    }
    return out;
}

bool parseRecord(const std::string& line, LogRecord& record) {
    // Splitting comes before unescaping, or an escaped tab inside a message would be taken for a
    // field border.
    const std::vector<std::string> fields = splitFields(line);
    if (fields.size() < 7) return false;
    // Counted from the end: of seven fields the level is the second, and further fields in front
    // would not shift it.
    record.level = unescapeField(fields[fields.size() - 6]);
    record.message = unescapeField(fields.back());
    return true;
}

bool parseErrorPlace(const std::string& message, ParsePlace& place) {
    size_t at = 0;
    if (!expect(message, at, "XML parse error at line ") || !readNumber(message, at, place.line) ||
        !expect(message, at, ", column ") || !readNumber(message, at, place.column) ||
        !expect(message, at, ": "))
        return false;
    // One line: a reason of several lines ("... encoding !\nBytes: 0xE9") is
    // joined with spaces, control characters become spaces too.
    place.reason.clear();
    for (size_t i = at; i < message.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(message[i]);
        const bool blank = c < 0x20 || c == 0x7f || c == ' ';
        // Skips blanks at the start and after another blank, so at most one is left at the end for
        // the line after the loop: "bad\n\tname \n" becomes "bad name".
        if (blank && (place.reason.empty() || place.reason.back() == ' ')) continue;
        place.reason += blank ? ' ' : message[i];
    }
    if (!place.reason.empty() && place.reason.back() == ' ') place.reason.pop_back();
    return true;
}

std::string xpathFailureWords(const std::string& message) {
    if (message.find("XPath") == std::string::npos) return {};
    const size_t code = message.find("code[");
    if (code == std::string::npos) return {};
    size_t at = code + 5;
    const bool negative = at < message.size() && message[at] == '-';
    if (negative) ++at;
    unsigned long number = 0;
    if (!readNumber(message, at, number) || !expect(message, at, "]")) return {};
    if (expect(message, at, " (")) {
        // The last parenthesis is taken, so a reason with parentheses of its own stays whole.
        const size_t close = message.rfind(')');
        if (close != std::string::npos && close > at) return message.substr(at, close - at);
    }
    // Reached when there are no words in parentheses. A negative code has no entry in the table
    // and gives an empty string.
    return negative ? std::string() : xpathCodeWords(static_cast<long>(number));
}

std::string xpathCodeWords(long code) {
    // libxml2's XPath errors from 1201 on, in its own order.
    static const char* const kWords[] = {
        "number encoding",
        "unfinished literal",
        "start of literal",
        "expected $ for variable reference",
        "undefined variable",
        "invalid predicate",
        "invalid expression",
        "missing closing curly brace",
        "unregistered function",
        "invalid operand",
        "invalid type",
        "invalid number of arguments",
        "invalid context size",
        "invalid context position",
        "memory allocation error",
        "syntax error",
        "resource error",
        "sub resource error",
        "undefined namespace prefix",
        "encoding error",
        "character out of XML range",
    };
    // The node-set limit is reported as running out of memory.
    if (code == 2) return "too many nodes or out of memory";
    const long index = code - 1201;
    // The table's size is made signed, so that a negative index is not compared as a huge number.
    // 1207 gives index 6, "invalid expression"; codes outside 1201 to 1221, apart from 2, give an
    // empty string.
    if (index < 0 || index >= static_cast<long>(sizeof kWords / sizeof kWords[0])) return {};
    return kWords[index];
}
