#include "plinth/utf8_validity.h"

namespace plinth {
namespace detail {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the sequence that starts at text, or 0 when it is malformed.
int sequenceLength(const unsigned char* text) {
    const unsigned char lead = text[0];
    if (lead < 0x80) return 1;
    int length;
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
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(text[i])) return 0;  // also stops at the terminator
        codePoint = (codePoint << 6) | (text[i] & 0x3F);
    }
    static const unsigned int kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length]) return 0;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    if (codePoint > 0x10FFFF) return 0;
    return length;
}

}  // namespace

bool isValidUtf8(const char* text) {
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(text);
    while (*cursor != '\0') {
        const int length = sequenceLength(cursor);
        if (length == 0) return false;
        cursor += length;
    }
    return true;
}

}  // namespace detail
}  // namespace plinth
