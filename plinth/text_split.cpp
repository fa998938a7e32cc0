// plinth::split and the cutting it shares with the log routing.
#include "plinth/text_split.h"

#include "zorvik/plinth.hpp"

namespace plinth {
namespace detail {

void appendPieces(const std::string& text, char separator, std::vector<std::string>& pieces) {
    size_t position = 0;
    for (size_t found = text.find(separator, position); found != std::string::npos;
         found = text.find(separator, position)) {
        pieces.push_back(text.substr(position, found - position));
        position = found + 1;
    }
    pieces.push_back(std::string(text.c_str() + position));
}

}  // namespace detail

void split(const std::string& text, const char& separator, std::vector<std::string>& pieces) {
    try {
        detail::appendPieces(text, separator, pieces);
    } catch (...) {
        // Out of memory: the pieces appended so far stay.
    }
}

}  // namespace plinth
