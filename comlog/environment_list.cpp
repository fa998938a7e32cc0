// The environment variable that routes log records, cut into its elements.
#include "zv_comlog/comlog_names.h"
#include "zv_plinth/bounded_copy.h"
#include "zv_plinth/os_depend.h"
#include "zv_plinth/text_split.h"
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
    try {
        std::vector<std::string> elements;
        if (!getEnvironmentValueList(comlog::kRoutingVariable, comlog::kRoutingSeparator,
                                     elements)) {
            return false;
        }
        return plinth::detail::boundedCopy(out, elements[0].c_str(), outSize) < outSize;
    } catch (...) {
        out[0] = '\0';
        return false;
    }
}
