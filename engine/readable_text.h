// The writer's fast paths over plinth's rules of what XML 1.0 can carry
// (plinth/xml_chars.h, which the edits use too): the writer asks for every
// name and text it writes, and mostly sees ASCII, so the common cases are
// settled inline and the rest goes to the one full check.
#ifndef ZORVIK_ENGINE_READABLE_TEXT_H
#define ZORVIK_ENGINE_READABLE_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvik {
namespace engine {

// A code point's code for a malformed UTF-8 sequence.
constexpr unsigned int kNotUtf8 = 0xFFFFFFFFu;

// A code point XML carries (the Char production).
bool isXmlChar(unsigned int codePoint) noexcept;

// Length of the UTF-8 sequence at `at` and its code point; 0 when malformed.
size_t decodeUtf8(std::string_view text, size_t at, unsigned int& codePoint) noexcept;

// The character that begins at `at` (a control character, or one led by
// 0xED or 0xEF, the only leads of characters XML refuses beyond ASCII) is
// one XML carries; otherwise `codePoint` gets it (kNotUtf8 when malformed).
bool carriedAt(std::string_view text, size_t at, unsigned int& codePoint) noexcept;

// UTF-8 text written as it stands (a comment, an instruction, a CDATA
// section, the DTD) holds only characters XML carries; otherwise
// `codePoint` gets the first that it cannot (kNotUtf8 when malformed).
bool carriesAsIs(std::string_view text, unsigned int& codePoint) noexcept;

namespace detail {

constexpr unsigned char kNameStart = 1;
constexpr unsigned char kNameChar = 2;

// The ASCII bytes of names (those that may begin one, and those that may
// follow), as plinth's check takes them; bytes beyond ASCII are neither,
// and take the whole check.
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

// plinth's check of an XML Name, for a name that is not plain ASCII.
bool isXmlNameByTheRule(std::string_view name) noexcept;

}  // namespace detail

// An XML 1.0 Name (fifth edition, as libxml2 reads names), in UTF-8.
inline bool isXmlName(std::string_view name) noexcept {
    if (name.empty() ||
        (detail::kNameBytes.kinds[static_cast<unsigned char>(name[0])] & detail::kNameStart) == 0)
        return detail::isXmlNameByTheRule(name);
    for (size_t i = 1; i < name.size(); ++i) {
        if ((detail::kNameBytes.kinds[static_cast<unsigned char>(name[i])] & detail::kNameChar) ==
            0)
            return detail::isXmlNameByTheRule(name);
    }
    return true;
}

// A version and an encoding name as a parser takes them in a declaration.
bool isXmlVersion(const std::string& version) noexcept;
bool isEncodingName(const std::string& name) noexcept;

}  // namespace engine
}  // namespace zorvik

#endif
