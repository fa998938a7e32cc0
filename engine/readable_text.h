// What XML 1.0 can carry, as the writer checks it before it writes: a text
// or name that fails here would make a document that no parser reads back.
#ifndef ZORVIK_ENGINE_READABLE_TEXT_H
#define ZORVIK_ENGINE_READABLE_TEXT_H

#include <cstddef>
#include <string_view>

namespace zorvik {
namespace engine {

// Tab, line feed, carriage return and U+0020 upward, less the surrogates,
// U+FFFE and U+FFFF.
constexpr bool isXmlChar(unsigned int codePoint) noexcept {
    return codePoint == 0x9 || codePoint == 0xA || codePoint == 0xD ||
           (codePoint >= 0x20 && codePoint <= 0xD7FF) ||
           (codePoint >= 0xE000 && codePoint <= 0xFFFD) ||
           (codePoint >= 0x10000 && codePoint <= 0x10FFFF);
}

// Length of the UTF-8 sequence at `at` and its code point; 0 when malformed.
size_t decodeUtf8(std::string_view text, size_t at, unsigned int& codePoint) noexcept;

// In UTF-8 text, at a byte 0xED or 0xEF, the only leads of characters XML
// refuses beyond ASCII: false when it begins a surrogate or U+FFFE/U+FFFF,
// whose code point `codePoint` then gets.
inline bool carriedAtLead(std::string_view text, size_t at, unsigned int& codePoint) noexcept {
    if (at + 2 >= text.size()) return true;  // too short to be one
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    const bool surrogate = text[at] == '\xED' && second >= 0xA0 && second <= 0xBF;
    const bool nonCharacter =
        text[at] == '\xEF' && second == 0xBF && (third == 0xBE || third == 0xBF);
    if (!surrogate && !nonCharacter) return true;
    codePoint = ((static_cast<unsigned char>(text[at]) & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) |
                (third & 0x3Fu);
    return false;
}

// UTF-8 text written as it stands (a comment, an instruction, a CDATA
// section, the DTD): false when it holds a control character other than
// tab, line feed and carriage return, a surrogate, U+FFFE or U+FFFF, whose
// code point `codePoint` then gets.
bool carriesAsIs(std::string_view text, unsigned int& codePoint) noexcept;

namespace detail {

constexpr unsigned char kNameStart = 1;
constexpr unsigned char kNameChar = 2;

// The ASCII bytes of names: those that may begin one, and those that may
// follow; bytes beyond ASCII are neither, and take the whole check.
struct NameBytes {
    constexpr NameBytes() : kinds() {
        for (int c = 'a'; c <= 'z'; ++c) kinds[c] = kNameStart | kNameChar;
        for (int c = 'A'; c <= 'Z'; ++c) kinds[c] = kNameStart | kNameChar;
        for (int c = '0'; c <= '9'; ++c) kinds[c] = kNameChar;
        kinds[static_cast<unsigned char>('_')] = kNameStart | kNameChar;
        kinds[static_cast<unsigned char>(':')] = kNameStart | kNameChar;
        kinds[static_cast<unsigned char>('-')] = kNameChar;
        kinds[static_cast<unsigned char>('.')] = kNameChar;
    }
    unsigned char kinds[256];
};
inline constexpr NameBytes kNameBytes;

bool isXmlNameBeyondAscii(std::string_view name) noexcept;

}  // namespace detail

// An XML 1.0 Name (fifth edition, as libxml2 reads names), in UTF-8. The
// writer asks for every name it writes: an ASCII name is checked inline.
inline bool isXmlName(std::string_view name) noexcept {
    if (name.empty() ||
        (detail::kNameBytes.kinds[static_cast<unsigned char>(name[0])] & detail::kNameStart) == 0)
        return detail::isXmlNameBeyondAscii(name);
    for (size_t i = 1; i < name.size(); ++i) {
        if ((detail::kNameBytes.kinds[static_cast<unsigned char>(name[i])] & detail::kNameChar) ==
            0)
            return detail::isXmlNameBeyondAscii(name);
    }
    return true;
}

// A version the declaration can carry and a parser takes: "1." and digits.
bool isXmlVersion(std::string_view version) noexcept;

// An encoding name as the declaration spells one: a letter, then letters,
// digits, '.', '_' and '-'.
bool isEncodingName(std::string_view name) noexcept;

}  // namespace engine
}  // namespace zorvik

#endif
