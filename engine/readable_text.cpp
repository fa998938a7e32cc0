#include "engine/readable_text.h"

#include <algorithm>
#include <cstring>

#include "plinth/xml_chars.h"

namespace zorvik {
namespace engine {

namespace {

// The bytes where a scan of text written as it stands stops to ask the
// rule: control characters, and the leads 0xED and 0xEF.
struct AsIsStops {
    constexpr AsIsStops() : stops() {
        for (size_t byte = 0; byte < 0x20; ++byte)
            stops[byte] = byte != '\t' && byte != '\n' && byte != '\r';
        stops[0xED] = stops[0xEF] = true;
    }
    bool stops[256];
};
constexpr AsIsStops kAsIsStops;

bool hasNul(std::string_view text) {
    return std::memchr(text.data(), '\0', text.size()) != nullptr;
}

}  // namespace

bool isXmlChar(unsigned int codePoint) noexcept { return plinth::detail::isXmlChar(codePoint); }

size_t decodeUtf8(std::string_view text, size_t at, unsigned int& codePoint) noexcept {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead >= 0xF8   ? 0
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 0;
    if (length == 0 || at + length > text.size()) return 0;
    codePoint = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return length;
}

bool carriedAt(std::string_view text, size_t at, unsigned int& codePoint) noexcept {
    // A control character is one byte, and 0xED and 0xEF lead three.
    const size_t length = static_cast<unsigned char>(text[at]) < 0x80 ? 1 : 3;
    const size_t size = std::min(length, text.size() - at);
    unsigned long found = 0;
    if (plinth::detail::findCharXmlCannotCarry(text.data() + at, size, &found) == size) return true;
    codePoint = found == plinth::detail::kNotUtf8 ? kNotUtf8 : static_cast<unsigned int>(found);
    return false;
}

bool carriesAsIs(std::string_view text, unsigned int& codePoint) noexcept {
    const size_t size = text.size();
    for (size_t i = 0;; ++i) {
        while (i < size && !kAsIsStops.stops[static_cast<unsigned char>(text[i])]) ++i;
        if (i == size) return true;
        if (!carriedAt(text, i, codePoint)) return false;
    }
}

bool detail::isXmlNameByTheRule(std::string_view name) noexcept {
    // The rule reads a NUL-terminated name: one with a NUL inside is none.
    if (name.empty() || hasNul(name)) return false;
    try {
        return plinth::detail::isXmlName(std::string(name).c_str());
    } catch (...) {
        return false;  // no memory for the copy: not written either way
    }
}

bool isXmlVersion(const std::string& version) noexcept {
    return !hasNul(version) && plinth::detail::isXmlVersion(version.c_str());
}

bool isEncodingName(const std::string& name) noexcept {
    return !hasNul(name) && plinth::detail::isXmlEncodingName(name.c_str());
}

}  // namespace engine
}  // namespace zorvik
