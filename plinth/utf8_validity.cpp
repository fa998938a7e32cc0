#include "plinth/utf8_validity.h"

#include <cstdint>
#include <cstring>

namespace plinth {
namespace detail {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the sequence that starts at text, or 0 when it is malformed or
// runs past the `available` bytes.
size_t sequenceLength(const unsigned char* text, size_t available) {
    const unsigned char lead = text[0];
    if (lead < 0x80) return 1;
    size_t length;
    unsigned int codePoint;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;  // a continuation byte, an overlong two-byte lead, or beyond U+10FFFF
    }
    if (length > available) return 0;
    for (size_t i = 1; i < length; ++i) {
        if (!isContinuation(text[i])) return 0;
        codePoint = (codePoint << 6) | (text[i] & 0x3F);
    }
    static const unsigned int kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length]) return 0;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    if (codePoint > 0x10FFFF) return 0;
    return length;
}

}  // namespace

bool isValidUtf8(const unsigned char* text, size_t size) {
    size_t at = 0;
    while (at < size) {
        // Paths and messages are mostly ASCII: eight bytes at a time while they are.
        uint64_t word;
        if (size - at >= sizeof word) {
            std::memcpy(&word, text + at, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                at += sizeof word;
                continue;
            }
        }
        const size_t length = sequenceLength(text + at, size - at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

bool isValidUtf8(const char* text) {
    return isValidUtf8(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

}  // namespace detail
}  // namespace plinth
