// What XML 1.0 can carry: the characters of its text and the forms of its
// names. Edits check their text with these before it enters a tree, and the
// writer can check what it is about to write, so that nothing is written that
// cannot be read back.
#ifndef ZORVIK_PLINTH_XML_CHARS_H
#define ZORVIK_PLINTH_XML_CHARS_H

#include <cstddef>

namespace plinth {
namespace detail {

// The code point reported for bytes that do not form UTF-8.
constexpr unsigned long kNotUtf8 = 0xFFFFFFFFul;

// Tab, line feed, carriage return and U+0020 upward, less the surrogates and
// U+FFFE/U+FFFF (the Char production of XML 1.0).
bool isXmlChar(unsigned long codePoint) noexcept;

// The offset of the first character of the `size` bytes of UTF-8 at `text`
// that XML cannot carry, with its code point in `*codePoint` (kNotUtf8 for a
// malformed sequence); `size` when every character can be carried.
size_t findCharXmlCannotCarry(const char* text, size_t size, unsigned long* codePoint) noexcept;

// The reason for a refusal, as records give it: "text holds a character XML
// cannot carry (U+0002)." (four hex digits at least), or "text is not
// UTF-8." for kNotUtf8. Always NUL-terminated when size > 0.
void describeCharXmlCannotCarry(unsigned long codePoint, char* out, size_t size) noexcept;

// The Name production of XML 1.0 (fifth edition) over strictly decoded UTF-8:
// false for null, the empty text and malformed bytes. Colons are name
// characters ("p:" passes).
bool isXmlName(const char* text) noexcept;
// A name without a colon (NCName).
bool isXmlNcName(const char* text) noexcept;
// A name as namespaces read it (QName): an NCName, or two joined by one
// colon. "p:", ":p" and "a:b:c" are not.
bool isXmlQualifiedName(const char* text) noexcept;

}  // namespace detail
}  // namespace plinth

#endif
