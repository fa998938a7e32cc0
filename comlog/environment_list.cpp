// The environment variable that routes log records, cut into its elements.
#include <cstring>

#include "comlog/comlog_names.h"
#include "comlog/routing_variable.h"
#include "plinth/bounded_copy.h"
#include "plinth/os_depend.h"
#include "plinth/text_split.h"
#include "zorvik/comlog.hpp"

bool getEnvironmentValueList(const char* name, char separator, std::vector<std::string>& values) {
    try {
        values.clear();
        const char* value = name != nullptr ? plinth::os::environmentValue(name) : nullptr;
        if (value == nullptr) return false;
        plinth::detail::appendPieces(value, separator, values);
        return true;
    } catch (...) {
        values.clear();
        return false;
    }
}

bool get_runtime_loglevel(char* out, size_t outSize) {
    if (out == nullptr || outSize == 0) return false;
    out[0] = '\0';
    // Element 0 is the text before the first separator: no need to cut the rest.
    const char* value = comlog::routingValue();
    if (value == nullptr) return false;
    const char* end = std::strchr(value, comlog::kRoutingSeparator);
    const size_t length = end != nullptr ? static_cast<size_t>(end - value) : std::strlen(value);
    const size_t copied = length < outSize ? length : outSize - 1;
    std::memcpy(out, value, copied);
    out[copied] = '\0';
    return length < outSize;
}
