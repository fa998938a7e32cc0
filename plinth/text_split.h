// Cutting a text into the pieces between separators.
#ifndef ZORVIK_PLINTH_TEXT_SPLIT_H
#define ZORVIK_PLINTH_TEXT_SPLIT_H

#include <string>
#include <vector>

namespace plinth {
namespace detail {

// n separators give n + 1 pieces, empty ones included; may throw std::bad_alloc.
void appendPieces(const std::string& text, char separator, std::vector<std::string>& pieces);

}  // namespace detail
}  // namespace plinth

#endif
