/*
 * Reads a property value as a run of prefixed namespace declarations, in one pass from left to
 * right, and returns them as bindings. A single index moves over blanks, prefix, equals sign and
 * quoted URI; every round adds a binding or ends the parse. The result is all or nothing: one
 * malformed declaration or an exception gives nullopt, while blank text gives an empty list.
 */
#include "libZorvik/selection_namespaces.h"

#include <string>

namespace zorvik {
namespace adapter {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameChar(unsigned char c, bool first) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80) return true;
    return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
}

// An NCName, its non-ASCII characters taken as name characters.
bool isNCName(std::string_view text) {
    if (text.empty()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isNameChar(static_cast<unsigned char>(text[i]), i == 0)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<engine::NamespaceBinding>> parseSelectionNamespaces(
    std::string_view value) noexcept {
    try {
        std::vector<engine::NamespaceBinding> bindings;
        constexpr std::string_view kPrefix = "xmlns:";
        size_t i = 0;
        for (;;) {
            while (i < value.size() && isBlank(value[i])) ++i;
            if (i == value.size()) return bindings;
            if (value.substr(i, kPrefix.size()) != kPrefix) return std::nullopt;
            i += kPrefix.size();
            const size_t equals = value.find('=', i);
            if (equals == std::string_view::npos) return std::nullopt;
            std::string_view prefix = value.substr(i, equals - i);
            while (!prefix.empty() && isBlank(prefix.back())) prefix.remove_suffix(1);
            // The search for '=' runs over whatever comes first, so this check is what refuses
            // xmlns:p q='u', whose prefix would be "p q".
            if (!isNCName(prefix) || prefix == "xml" || prefix == "xmlns") return std::nullopt;
            i = equals + 1;
            while (i < value.size() && isBlank(value[i])) ++i;
            if (i == value.size() || (value[i] != '\'' && value[i] != '"')) return std::nullopt;
            // Only the quote that opened the URI closes it, so the other kind may stand inside. In
            // xmlns:p='urn:p' the quotes are at 8 and 14, which leaves 14 - 8 - 1 = 5 characters.
            const size_t close = value.find(value[i], i + 1);
            if (close == std::string_view::npos || close == i + 1) return std::nullopt;
            const std::string_view uri = value.substr(i + 1, close - i - 1);
            i = close + 1;
            // Declarations stand apart, as attributes do.
            if (i < value.size() && !isBlank(value[i])) return std::nullopt;
            for (const engine::NamespaceBinding& earlier : bindings) {
                if (earlier.prefix == prefix) return std::nullopt;
            }
            // Both parts are copied, so the bindings do not depend on the caller's text.
            bindings.push_back({std::string(prefix), std::string(uri)});
        }
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace adapter
}  // namespace zorvik
