// The library's log records read back from the file the logger plug-in
// writes, and what the tool takes from their messages: where a document is
// malformed, and why an XPath expression failed, in words.
#ifndef ZORVIK_TOOL_LIBRARY_RECORDS_H
#define ZORVIK_TOOL_LIBRARY_RECORDS_H

#include <string>

struct LogRecord {
    std::string level;    // "e", "i", "d"
    std::string message;  // with the plug-in's escapes undone
};

// One line of the log file (time, [AppId,] level, code, file, line,
// component, message, tab-separated); false when it is no record.
bool parseRecord(const std::string& line, LogRecord& record);

// The field as it was logged: "\\", "\n", "\t", "\r" and "\xHH" undone.
std::string unescapeField(const std::string& field);

// Where the parser stopped, from the library's record of a malformed
// document: "XML parse error at line L, column C: reason"; the reason on
// one line.
struct ParsePlace {
    unsigned long line = 0;
    unsigned long column = 0;
    std::string reason;
};
bool parseErrorPlace(const std::string& message, ParsePlace& place);

// Why an XPath evaluation failed, from the library's record "... code[N]
// (words)."; without the words, what code N means; empty when the message
// is no XPath failure.
std::string xpathFailureWords(const std::string& message);

// The words for an XPath evaluation code (libxml2's numbers), empty for a
// code without them.
std::string xpathCodeWords(long code);

#endif
