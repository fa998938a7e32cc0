/*
 * Builds the tool's error lines from a file name, a phrase and, for library failures, the numeric
 * code with its meaning and the logged reasons. Code 3 without reasons reads "error 3 (buffer or
 * array too small)".
 */
#include "tool.h"

#include <cstdio>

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

int Tool::fail(const std::string& file, const std::string& what) const {
    std::fprintf(stderr, "zorvik: %s: %s\n", file.c_str(), what.c_str());
    return kFailure;
}

// Takes the pending reasons out of the log, so describing the same failure twice gives them only
// once.
std::string Tool::describe(unsigned int code) {
    std::string text = "error " + std::to_string(code) + " (" + codeMeaning(code) + ")";
    const std::string reasons = log.takeFailures();
    if (!reasons.empty()) text += ": " + reasons;
    return text;
}

int Tool::failWithCode(const std::string& file, const std::string& what, unsigned int code) {
    return fail(file, what + ": " + describe(code));
}
