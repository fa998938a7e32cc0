// The environment variable that routes log records, cut into its elements.
#include <cstdlib>

#include "comlog/comlog_names.h"
#include "plinth/bounded_copy.h"
#include "zorvik/comlog.hpp"

namespace {

// n separators give n + 1 pieces, empty ones included; may throw std::bad_alloc.
void appendPieces(const std::string& text, char separator, std::vector<std::string>& pieces) {
    size_t position = 0;
    for (size_t found = text.find(separator, position); found != std::string::npos;
         found = text.find(separator, position)) {
        pieces.push_back(text.substr(position, found - position));
        position = found + 1;
    }
    pieces.push_back(std::string(text.c_str() + position));
}

}  // namespace

namespace plinth {

void split(const std::string& text, const char& separator, std::vector<std::string>& pieces) {
    try {
        appendPieces(text, separator, pieces);
    } catch (...) {
        // Out of memory: the pieces appended so far stay.
    }
}

}  // namespace plinth

bool getEnvironmentValueList(const char* name, char separator, std::vector<std::string>& values) {
    try {
        values.clear();
        const char* value = name != nullptr ? std::getenv(name) : nullptr;
        if (value == nullptr) return false;
        appendPieces(value, separator, values);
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
