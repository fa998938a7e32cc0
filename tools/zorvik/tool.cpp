/*
 * Builds the tool's error lines and prints them on standard error. The failing functions take the
 * library's logged records, turn them and the numeric code into words, and pass the result to
 * fail(), which supplies the common form and the exit status. failLoad() and failXPath() first
 * look through the records for something more telling than the code.
 */
#include "tool.h"

#include <cstdio>

#include "library_records.h"

// Numbers without a case, 5 among them, read "unknown code".
const char* codeMeaning(unsigned int code) {
    switch (code) {
    case 0: return "success";
    case 1: return "failure";
    case 2: return "bad parameter";
    case 3: return "buffer or array too small";
    case 4: return "no element or attribute selected";
    case 6: return "the root element never closes";
    default: return "unknown code";
    }
}

namespace {

std::string joined(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& message : messages) {
        if (!text.empty()) text += "; ";
        text += message;
    }
    return text;
}

// Code 6 with the reasons "a" and "b" gives "error 6 (the root element never closes): a; b";
// without reasons the text ends at the bracket.
std::string withCode(unsigned int code, const std::vector<std::string>& reasons) {
    std::string text = "error " + std::to_string(code) + " (" + codeMeaning(code) + ")";
    if (!reasons.empty()) text += ": " + joined(reasons);
    return text;
}

}  // namespace

int Tool::fail(const std::string& file, const std::string& what) const {
    std::fprintf(stderr, "zorvik: %s: %s\n", file.c_str(), what.c_str());
    return kFailure;
}

std::string Tool::describe(unsigned int code) { return withCode(code, log.take().failures); }

int Tool::failWithCode(const std::string& file, const std::string& what, unsigned int code) {
    return fail(file, what + ": " + describe(code));
}

int Tool::failLoad(const std::string& file, const std::string& what, unsigned int code) {
    // Taken once and kept, since the diagnostics and the failures are both needed below.
    const LoggedRecords records = log.take();
    // The first the parser met: it stops at a fatal error.
    for (const std::string& diagnostic : records.diagnostics) {
        ParsePlace place;
        // Diagnostics that are no parse error are passed over; if none is one, only the general
        // error line is printed.
        if (!parseErrorPlace(diagnostic, place)) continue;
        std::fprintf(stderr, "%s:%lu:%lu: %s\n", file.c_str(), place.line, place.column,
                     place.reason.c_str());
        break;
    }
    return fail(file, what + ": " + withCode(code, records.failures));
}

int Tool::failXPath(const std::string& file, const std::string& xpath, unsigned int code) {
    const LoggedRecords records = log.take();
    const std::string what = "cannot evaluate the XPath expression \"" + xpath + "\"";
    for (const std::string& failure : records.failures) {
        const std::string words = xpathFailureWords(failure);
        // The first failure that yields words decides, and the code is then left out of the line.
        if (!words.empty()) return fail(file, what + ": " + words);
    }
    return fail(file, what + ": " + withCode(code, records.failures));
}
