// What every subcommand shares: the library's log of this run and the one
// form of an error line, "zorvik: FILE: what went wrong".
#ifndef ZORVIK_TOOL_TOOL_H
#define ZORVIK_TOOL_TOOL_H

#include <string>

#include "library_log.h"

// Exit status of the tool.
enum ExitStatus { kSuccess = 0, kFailure = 1, kUsage = 2 };

struct Tool {
    LibraryLog log;

    // Prints the error line and returns kFailure.
    int fail(const std::string& file, const std::string& what) const;
    // The same, with the library's code, its meaning and the reasons it
    // logged since the last library call that was checked.
    int failWithCode(const std::string& file, const std::string& what, unsigned int code);
    // A document that did not load: where the parser found it malformed, as
    // "FILE:LINE:COLUMN: reason" (when the library logged it), then the
    // error line with the code.
    int failLoad(const std::string& file, const std::string& what, unsigned int code);
    // An expression that could not be evaluated, in the words the library
    // logged ("invalid expression"), else with the code.
    int failXPath(const std::string& file, const std::string& xpath, unsigned int code);
    // "error 6 (the root element never closes): <logged reasons>"
    std::string describe(unsigned int code);
};

// What the library's error codes mean.
const char* codeMeaning(unsigned int code);

#endif
