// Shared by every source of the library: the log macro and the result codes.
#ifndef ZORVIK_COMMON_API_H
#define ZORVIK_COMMON_API_H

#include "zorvik/comlog.hpp"
#include "zorvik/export.h"
#include "zorvik/zorvik.h"

// Every log record carries its call site.
#define ZV_LOG(level, code, ...) ::logging(__FILE__, __LINE__, (level), (code), __VA_ARGS__)

namespace zorvik {
// Error codes of the handle API and the adapter.
// The public codes, under the names the internal code uses.
enum ErrorCode : unsigned int {
    kOk = ZORVIK_OK,
    kFailed = ZORVIK_FAILED,
    kBadParameter = ZORVIK_BAD_PARAMETER,
    kBufferTooSmall = ZORVIK_BUFFER_TOO_SMALL,
    kNoMatch = ZORVIK_NO_MATCH,
    kRootNotClosed = ZORVIK_ROOT_NOT_CLOSED,
};

// Each code with its name, for messages that name a code.
struct ErrorCodeName {
    ErrorCode code;
    const char* name;
};
constexpr ErrorCodeName kErrorCodeNames[] = {
    {kOk, "ok"},
    {kFailed, "failed"},
    {kBadParameter, "bad parameter"},
    {kBufferTooSmall, "buffer too small"},
    {kNoMatch, "no match"},
    {kRootNotClosed, "root not closed"},
};

// The name of a code; "unknown" for a number that is none of them.
constexpr const char* errorCodeName(unsigned int code) noexcept {
    for (const ErrorCodeName& entry : kErrorCodeNames) {
        if (entry.code == code) return entry.name;
    }
    return "unknown";
}
}  // namespace zorvik

#endif
