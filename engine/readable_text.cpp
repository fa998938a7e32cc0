#include "engine/readable_text.h"

namespace zorvik {
namespace engine {

namespace {

using detail::kNameBytes;
using detail::kNameChar;
using detail::kNameStart;

bool isNameStartBeyondAscii(unsigned int c) {
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameCharBeyondAscii(unsigned int c) {
    return isNameStartBeyondAscii(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x203F && c <= 0x2040);
}

// The bytes where a scan of text written as it stands stops to look: the
// control characters XML refuses, and the leads 0xED and 0xEF.
struct AsIsStops {
    constexpr AsIsStops() : stops() {
        for (size_t byte = 0; byte < 0x20; ++byte)
            stops[byte] = byte != '\t' && byte != '\n' && byte != '\r';
        stops[0xED] = stops[0xEF] = true;
    }
    bool stops[256];
};
constexpr AsIsStops kAsIsStops;

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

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

bool carriesAsIs(std::string_view text, unsigned int& codePoint) noexcept {
    const size_t size = text.size();
    for (size_t i = 0;; ++i) {
        while (i < size && !kAsIsStops.stops[static_cast<unsigned char>(text[i])]) ++i;
        if (i == size) return true;
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20) {
            codePoint = byte;
            return false;
        }
        if (!carriedAtLead(text, i, codePoint)) return false;
    }
}

bool detail::isXmlNameBeyondAscii(std::string_view name) noexcept {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size();) {
        const auto byte = static_cast<unsigned char>(name[i]);
        const unsigned char wanted = i == 0 ? kNameStart : kNameChar;
        if (byte < 0x80) {
            if ((kNameBytes.kinds[byte] & wanted) == 0) return false;
            ++i;
            continue;
        }
        unsigned int codePoint = 0;
        const size_t length = decodeUtf8(name, i, codePoint);
        if (length == 0) return false;
        if (!(i == 0 ? isNameStartBeyondAscii(codePoint) : isNameCharBeyondAscii(codePoint)))
            return false;
        i += length;
    }
    return true;
}

bool isXmlVersion(std::string_view version) noexcept {
    if (version.size() < 2 || version.substr(0, 2) != "1.") return false;
    for (char c : version.substr(2)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool isEncodingName(std::string_view name) noexcept {
    if (name.empty() || !isAsciiLetter(name[0])) return false;
    for (char c : name) {
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
            return false;
    }
    return true;
}

}  // namespace engine
}  // namespace zorvik
