// Shared by every source of the library: the log macro and the result codes.
#ifndef ZORVIK_COMMON_API_H
#define ZORVIK_COMMON_API_H

#include "zorvik/comlog.hpp"
#include "zorvik/export.h"

// Every log record carries its call site.
#define ZV_LOG(level, code, ...) ::logging(__FILE__, __LINE__, (level), (code), __VA_ARGS__)

namespace zorvik {
// Error codes of the handle API and the adapter.
enum ErrorCode : unsigned int {
    kOk = 0,
    kFailed = 1,
    kBadParameter = 2,
    kBufferTooSmall = 3,
    kNoMatch = 4,
    kRootNotClosed = 6,
};
}  // namespace zorvik

#endif
