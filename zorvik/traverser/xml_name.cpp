// The Name production of XML 1.0 (fifth edition) over strictly decoded UTF-8.
#include "zorvik/traverser/xml_name.h"

namespace {

// Walks a text one decoded character at a time and accepts it only if the first may start a name
// and the later ones may continue it. nextChar turns bytes into a code point and moves the
// pointer, the range tests judge that code point, and isXmlName stops at the first refusal. No
// state outlives a call.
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

// Decodes one character at *p and advances; false for malformed, overlong or
// surrogate sequences.
bool nextChar(const unsigned char*& p, unsigned long* c) {
    const unsigned char lead = *p;
    int extra = 0;
    unsigned long value = 0;
    unsigned long minimum = 0;
    if (lead < 0x80) {
        *c = lead;
        ++p;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        // The lead byte 110xxxxx carries five value bits: 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9.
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
    ++p;
    for (int i = 0; i < extra; ++i, ++p) {
        // The terminating NUL is no continuation byte, so a sequence cut short by the end of the
        // text fails here before anything behind it is read.
        if ((*p & 0xC0) != 0x80) return false;
        value = (value << 6) | (*p & 0x3F);
    }
    // The minimum catches overlong forms: 0xC1 0x81 decodes to 0x41, which is below 0x80 and
    // belongs in one byte.
    if (value < minimum || value > 0x10FFFF || inRange(value, 0xD800, 0xDFFF)) return false;
    *c = value;
    return true;
}

}  // namespace

bool isXmlName(const char* text) {
    if (text == nullptr || *text == '\0') return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    bool first = true;
    while (*p != '\0') {
        unsigned long c = 0;
        if (!nextChar(p, &c)) return false;
        // "a1" passes, "1a" fails on its first character.
        if (first ? !isNameStartChar(c) : !isNameChar(c)) return false;
        first = false;
    }
    return true;
}
