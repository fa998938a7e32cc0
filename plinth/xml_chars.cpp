#include "plinth/xml_chars.h"

#include <cstdio>
#include <cstring>

namespace plinth {
namespace detail {
namespace {

bool inRange(unsigned long c, unsigned long low, unsigned long high) {
    return c >= low && c <= high;
}

bool isNameStartChar(unsigned long c) {
    return c == ':' || c == '_' || inRange(c, 'A', 'Z') || inRange(c, 'a', 'z') ||
           inRange(c, 0xC0, 0xD6) || inRange(c, 0xD8, 0xF6) || inRange(c, 0xF8, 0x2FF) ||
           inRange(c, 0x370, 0x37D) || inRange(c, 0x37F, 0x1FFF) || inRange(c, 0x200C, 0x200D) ||
           inRange(c, 0x2070, 0x218F) || inRange(c, 0x2C00, 0x2FEF) || inRange(c, 0x3001, 0xD7FF) ||
           inRange(c, 0xF900, 0xFDCF) || inRange(c, 0xFDF0, 0xFFFD) || inRange(c, 0x10000, 0xEFFFF);
}

bool isNameChar(unsigned long c) {
    return isNameStartChar(c) || c == '-' || c == '.' || inRange(c, '0', '9') || c == 0xB7 ||
           inRange(c, 0x300, 0x36F) || inRange(c, 0x203F, 0x2040);
}

// Decodes the character at text[*at] (at most `size` bytes in all) and moves
// past it; false for malformed, truncated, overlong or surrogate sequences.
bool nextChar(const unsigned char* text, size_t size, size_t* at, unsigned long* c) {
    const unsigned char lead = text[*at];
    size_t extra = 0;
    unsigned long value = 0;
    unsigned long minimum = 0;
    if (lead < 0x80) {
        *c = lead;
        ++*at;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return false;
    }
    if (size - *at <= extra) return false;
    for (size_t i = 1; i <= extra; ++i) {
        const unsigned char byte = text[*at + i];
        if ((byte & 0xC0) != 0x80) return false;
        value = (value << 6) | (byte & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || inRange(value, 0xD800, 0xDFFF)) return false;
    *at += extra + 1;
    *c = value;
    return true;
}

// Name characters from `text` up to `end` (exclusive), the first a start character.
bool isNameBetween(const unsigned char* text, size_t end, bool colonAllowed) {
    if (end == 0) return false;
    size_t at = 0;
    bool first = true;
    while (at < end) {
        unsigned long c = 0;
        if (!nextChar(text, end, &at, &c)) return false;
        if (c == ':' && !colonAllowed) return false;
        if (first ? !isNameStartChar(c) : !isNameChar(c)) return false;
        first = false;
    }
    return true;
}

const unsigned char* bytesOf(const char* text) {
    return reinterpret_cast<const unsigned char*>(text);
}

}  // namespace

bool isXmlChar(unsigned long c) noexcept {
    return c == 0x9 || c == 0xA || c == 0xD || inRange(c, 0x20, 0xD7FF) ||
           inRange(c, 0xE000, 0xFFFD) || inRange(c, 0x10000, 0x10FFFF);
}

size_t findCharXmlCannotCarry(const char* text, size_t size, unsigned long* codePoint) noexcept {
    const unsigned char* bytes = bytesOf(text);
    size_t at = 0;
    while (at < size) {
        // Plain ASCII text is the common case: no decoding for it.
        if (bytes[at] >= 0x20 && bytes[at] < 0x80) {
            ++at;
            continue;
        }
        const size_t start = at;
        unsigned long c = 0;
        if (!nextChar(bytes, size, &at, &c)) {
            if (codePoint != nullptr) *codePoint = kNotUtf8;
            return start;
        }
        if (!isXmlChar(c)) {
            if (codePoint != nullptr) *codePoint = c;
            return start;
        }
    }
    return size;
}

void describeCharXmlCannotCarry(unsigned long codePoint, char* out, size_t size) noexcept {
    if (out == nullptr || size == 0) return;
    if (codePoint == kNotUtf8)
        std::snprintf(out, size, "text is not UTF-8.");
    else
        std::snprintf(out, size, "text holds a character XML cannot carry (U+%04lX).", codePoint);
}

bool isXmlName(const char* text) noexcept {
    return text != nullptr && isNameBetween(bytesOf(text), std::strlen(text), true);
}

bool isXmlNcName(const char* text) noexcept {
    return text != nullptr && isNameBetween(bytesOf(text), std::strlen(text), false);
}

bool isXmlQualifiedName(const char* text) noexcept {
    if (text == nullptr) return false;
    const unsigned char* bytes = bytesOf(text);
    const size_t length = std::strlen(text);
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr) return isNameBetween(bytes, length, false);
    const size_t prefix = static_cast<size_t>(colon - text);
    return isNameBetween(bytes, prefix, false) &&
           isNameBetween(bytes + prefix + 1, length - prefix - 1, false);
}

}  // namespace detail
}  // namespace plinth
