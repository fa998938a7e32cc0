// The characters and names XML 1.0 can carry, at the edges of each range.
#include <gtest/gtest.h>

#include <string>

#include "plinth/xml_chars.h"

namespace {

using plinth::detail::describeCharXmlCannotCarry;
using plinth::detail::findCharXmlCannotCarry;
using plinth::detail::isXmlChar;
using plinth::detail::isXmlName;
using plinth::detail::isXmlNcName;
using plinth::detail::isXmlQualifiedName;
using plinth::detail::kNotUtf8;

// Holds the character and name checks to hand-written tables of edge cases. The first test asks
// about single code points, the second scans UTF-8 text for the first character it cannot carry,
// the third turns such a code point into a message, and the last sorts strings into the three
// kinds of name. The value kNotUtf8 links the first three: it is no XML character, the scan
// reports it for malformed bytes, and it has a message of its own.
TEST(PlinthXmlChars, CodePointsAtTheEdgesOfEachRange) {
    const struct {
        unsigned long codePoint;
        bool carried;
    } cases[] = {
        {0x0, false},      {0x1, false},      {0x8, false},    {0x9, true},     {0xA, true},
        {0xB, false},      {0xC, false},      {0xD, true},     {0x1F, false},   {0x20, true},
        {0x7F, true},      {0xD7FF, true},    {0xD800, false}, {0xDFFF, false}, {0xE000, true},
        {0xFFFD, true},    {0xFFFE, false},   {0xFFFF, false}, {0x10000, true}, {0x10FFFF, true},
        {0x110000, false}, {kNotUtf8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePoint);
        EXPECT_EQ(isXmlChar(c.codePoint), c.carried);
    }
}

// Offsets count bytes from the start of the text, and a malformed sequence is reported at its
// first byte: "x\xE2\x82" gives 1, where the cut-off sequence begins.
TEST(PlinthXmlChars, FindsTheFirstCharacterTextCannotCarry) {
    const struct {
        std::string text;
        size_t offset;  // npos: every character carried
        unsigned long codePoint;
    } cases[] = {
        {"", std::string::npos, 0},
        {"plain text\twith\r\nbreaks", std::string::npos, 0},
        {"v\x02", 1, 0x2},
        {std::string("a\0b", 3), 1, 0x0},
        {"\x7f\x1f", 1, 0x1F},
        {"\xC3\xA9\xEF\xBF\xBD", std::string::npos, 0},  // U+00E9 U+FFFD
        {"ab\xEF\xBF\xBE", 2, 0xFFFE},
        {"\xEF\xBF\xBF", 0, 0xFFFF},
        {"\xF0\x9F\x98\x80", std::string::npos, 0},  // U+1F600
        {"x\xED\xA0\x80", 1, kNotUtf8},              // an encoded surrogate
        {"x\xC0\x80", 1, kNotUtf8},                  // overlong NUL
        {"x\xE2\x82", 1, kNotUtf8},                  // truncated
        {"\x80", 0, kNotUtf8},                       // stray continuation byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A value that no row expects, so the check below can tell an output left alone from one
        // that was written.
        unsigned long codePoint = 12345;
        const size_t found = findCharXmlCannotCarry(c.text.data(), c.text.size(), &codePoint);
        if (c.offset == std::string::npos) {
            // Text with nothing to report gives its own size, which is 0 for the empty row, and
            // leaves the code point untouched.
            EXPECT_EQ(found, c.text.size());
            EXPECT_EQ(codePoint, 12345ul);
        } else {
            EXPECT_EQ(found, c.offset);
            EXPECT_EQ(codePoint, c.codePoint);
        }
    }
}

TEST(PlinthXmlChars, TheReasonNamesTheCodePoint) {
    const struct {
        unsigned long codePoint;
        const char* reason;
    } cases[] = {
        {0x2, "text holds a character XML cannot carry (U+0002)."},
        {0xFFFE, "text holds a character XML cannot carry (U+FFFE)."},
        {0x110000, "text holds a character XML cannot carry (U+110000)."},
        {kNotUtf8, "text is not UTF-8."},
    };
    for (const auto& c : cases) {
        char out[96];
        describeCharXmlCannotCarry(c.codePoint, out, sizeof out);
        EXPECT_STREQ(out, c.reason);
    }
    // Five bytes hold four characters and the terminating NUL, so the message is cut to "text" and
    // still ends properly.
    char small[5];
    describeCharXmlCannotCarry(0x2, small, sizeof small);
    EXPECT_STREQ(small, "text");
}

TEST(PlinthXmlChars, NamesNcNamesAndQualifiedNames) {
    const struct {
        const char* text;
        // In these rows an NcName is also a qualified name, and a qualified name is also a name.
        // The colon separates them: "p:1a" is a name because a digit may follow the first
        // character, but not a qualified name because the part after the colon starts with a
        // digit.
        bool name, ncName, qualified;
    } cases[] = {
        {"a", true, true, true},
        {"_a-1.b", true, true, true},
        {"p:a", true, false, true},
        {"xmlns:p", true, false, true},
        {"p:", true, false, false},
        {":p", true, false, false},
        {":", true, false, false},
        {"a:b:c", true, false, false},
        {"\xC3\xA9t\xC3\xA9", true, true, true},  // été
        {"", false, false, false},
        {"1a", false, false, false},
        {"-a", false, false, false},
        {"a b", false, false, false},
        {"a\x02", false, false, false},
        {"p:1a", true, false, false},
        {"a\xC0\x80", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isXmlName(c.text), c.name);
        EXPECT_EQ(isXmlNcName(c.text), c.ncName);
        EXPECT_EQ(isXmlQualifiedName(c.text), c.qualified);
    }
    // A null pointer must be answered with false, just like the empty string.
    EXPECT_FALSE(isXmlName(nullptr));
    EXPECT_FALSE(isXmlNcName(nullptr));
    EXPECT_FALSE(isXmlQualifiedName(nullptr));
}

}  // namespace
