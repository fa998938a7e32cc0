/*
 * Checks the text helpers that work in buffers supplied by the caller: trimming in place, bounded
 * copying, writing a GUID, searching without regard to case and stamping the local time. Most
 * tests run a table of cases or fill a buffer with '#' first, so that a stray or missing write
 * shows. The sizes tried lie around the smallest that works, with the terminator counted.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <string>

#include "zorvik/plinth.hpp"

namespace {

struct TextCase {
    const char* text;
    const char* expected;
};

TEST(PlinthTextUtilities, TrimWorksInPlace) {
    const TextCase cases[] = {
        {" ", ""},
        {"a ", "a"},
        {"  a  b  ", "a  b"},
        {"", ""},
        {"\t\n x \r\v\f", "x"},
        {"abc", "abc"},
        {"  ", ""},
        {" a", "a"},
        {"\xA0x\xA0", "\xA0x\xA0"},  // bytes above 0x7F are not blanks in the C locale
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // A writable copy is needed because trim edits its argument, and writing to a string
        // literal is undefined.
        char buffer[32];
        std::strcpy(buffer, c.text);
        // The result starts at the buffer's first byte, so the kept text has to move forward: "  a
        // b  " becomes "a  b" at index 0, with its inner blanks intact.
        EXPECT_EQ(plinth::trim(buffer), buffer);
        EXPECT_STREQ(buffer, c.expected);
    }
    EXPECT_EQ(plinth::trim(nullptr), nullptr);
}

struct CopyCase {
    const char* src;
    size_t destSize;
    int result;
    const char* expected;
};

TEST(PlinthTextUtilities, WidecharcpyCopiesWithinTheBufferAndReportsTruncation) {
    // With size 5, "hello" keeps four letters and a terminator and reports -1; with size 6 it fits
    // and reports 0.
    const CopyCase cases[] = {
        {"hello", 5, -1, "hell"}, {"hello", 6, 0, "hello"},  {"hello", 1, -1, ""},
        {"", 1, 0, ""},           {"hello", 64, 0, "hello"},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(std::string(c.src) + " into " + std::to_string(c.destSize));
        // One byte more than the largest size tried, so that the guard byte at index 64 exists.
        char buffer[65];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(plinth::widecharcpy(buffer, c.destSize, c.src), c.result);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.destSize], '#');  // nothing beyond the given size
    }
}

TEST(PlinthTextUtilities, WidecharcpyRefusesMissingTextsSafely) {
    char buffer[4] = "abc";
    // Size 0 leaves no room even for a terminator, so the buffer stays as it was. A null source
    // with room available empties it.
    EXPECT_EQ(plinth::widecharcpy(buffer, 0, "x"), -1);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(plinth::widecharcpy(buffer, sizeof buffer, nullptr), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(plinth::widecharcpy(nullptr, 8, "x"), -1);
}

bool isUpperHex(char c) {
    // isdigit is undefined for negative values, which a plain char may hold, hence the cast.
    return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
}

TEST(PlinthTextUtilities, GenerateGuidWritesARandomVersion4Uuid) {
    char first[37];
    char second[37];
    ASSERT_TRUE(plinth::generateGUID(first, sizeof first));
    ASSERT_TRUE(plinth::generateGUID(second, sizeof second));
    ASSERT_EQ(std::strlen(first), 36u);
    for (size_t i = 0; i < 36; ++i) {
        SCOPED_TRACE(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ(first[i], '-');
        } else {
            EXPECT_TRUE(isUpperHex(first[i])) << first;
        }
    }
    // Index 14 holds the version digit. The character at index 19 starts with the variant bits 10,
    // which leaves 8, 9, A or B.
    EXPECT_EQ(first[14], '4');
    EXPECT_NE(std::strchr("89AB", first[19]), nullptr);
    EXPECT_STRNE(first, second);
}

TEST(PlinthTextUtilities, GenerateGuidNeeds37Bytes) {
    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    // The text has 36 characters, so 36 bytes leave no room for the terminator, and nothing is
    // written.
    EXPECT_FALSE(plinth::generateGUID(buffer, 36));
    EXPECT_EQ(buffer[0], '#');
    EXPECT_FALSE(plinth::generateGUID(nullptr, 37));
}

struct FindCase {
    const char* haystack;
    const char* needle;
    long offset;  // -1: not found
};

TEST(PlinthTextUtilities, FindStringIgnoreCasePointsIntoTheCallersText) {
    const FindCase cases[] = {
        {"Hello World", "WORLD", 6},
        {"Hello World", "hello", 0},
        {"abc", "", 0},
        {"", "", 0},
        {"", "a", -1},
        {"abc", "abcd", -1},
        {"aaab", "AAB", 1},
        {"abc", "x", -1},
        {"xAbCx", "aBc", 1},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(std::string(c.haystack) + " / " + c.needle);
        const char* found = plinth::findStringIgnoreCase(c.haystack, c.needle);
        if (c.offset < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            // Compares addresses, not text. For "aaab" and "AAB" the match at index 0 fails on the
            // third letter, so the result points to index 1.
            EXPECT_EQ(found, c.haystack + c.offset);
        }
    }
    EXPECT_EQ(plinth::findStringIgnoreCase(nullptr, "a"), nullptr);
    EXPECT_EQ(plinth::findStringIgnoreCase("a", nullptr), nullptr);
}

TEST(PlinthTextUtilities, LocalTimeStringIsFourteenDigitsOfNow) {
    const time_t before = time(nullptr);
    char buffer[15];
    EXPECT_EQ(plinth::getOstraLocalTimeString(buffer, sizeof buffer), buffer);
    const time_t after = time(nullptr);
    ASSERT_EQ(std::strlen(buffer), 14u);
    for (char c : std::string(buffer)) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)));

    // The stamp is the local time of a second between before and after.
    bool matched = false;
    // The clock may tick during the call, so every second from before to after is formatted and
    // one of them has to match.
    for (time_t t = before; t <= after; ++t) {
        struct tm local;
        char expected[15];
        localtime_r(&t, &local);
        strftime(expected, sizeof expected, "%Y%m%d%H%M%S", &local);
        matched = matched || std::strcmp(expected, buffer) == 0;
    }
    EXPECT_TRUE(matched) << buffer;
}

TEST(PlinthTextUtilities, LocalTimeStringInAShortBufferIsEmpty) {
    // The 14 digits need 15 bytes. One byte short gives an empty string, not a cut-off stamp that
    // could pass for a time.
    char buffer[14];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(plinth::getOstraLocalTimeString(buffer, sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "");

    buffer[0] = '#';
    // With size 0 not even a terminator may be written, yet the buffer is still returned.
    EXPECT_EQ(plinth::getOstraLocalTimeString(buffer, 0), buffer);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(plinth::getOstraLocalTimeString(nullptr, 15), nullptr);
}

}  // namespace
