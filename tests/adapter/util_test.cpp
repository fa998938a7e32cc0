// Zorvik_Util: UTF-8 in and out, the buffer-size protocol of the two
// conversions to NUL-terminated text, and the removal of a byte sequence.
#include <gtest/gtest.h>

#include <cstring>

#include "libZorvik/zorvik_Util.h"

namespace {

using Bytes = Zorvik_Util::Bytes;

// Copies exactly the characters of the string, so the expected data never carries a terminating
// NUL.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Each entry is read as a C string, so none may contain a zero byte. The valid "a" before the
// overlong NUL checks that a good start does not make the rest acceptable.
const char* const kNotUtf8[] = {
    "\x80",              // a stray continuation byte
    "a\xC0\x80",         // an overlong NUL
    "\xE0\x80\x80",      // overlong
    "\xED\xA0\x80",      // a UTF-16 surrogate
    "\xF4\x90\x80\x80",  // beyond U+10FFFF
    "\xE3\x81",          // truncated
    "\xF5\x80\x80\x80",
    "\xFF",
};

TEST(AdapterUtil, TextToStringAndData) {
    EXPECT_FALSE(Zorvik_Util::cstrtostring(nullptr));
    EXPECT_FALSE(Zorvik_Util::cstrtodata(nullptr));
    // Two three-byte characters and one four-byte character, 10 bytes in all, so both longer
    // sequence lengths are covered.
    const char japanese[] = "\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(*Zorvik_Util::cstrtostring(japanese), japanese);
    EXPECT_EQ(*Zorvik_Util::cstrtodata(japanese), bytesOf(japanese));
    // Empty text is a result that holds nothing, unlike the null pointer above, which gives no
    // result at all.
    EXPECT_EQ(*Zorvik_Util::cstrtostring(""), "");
    EXPECT_TRUE(Zorvik_Util::cstrtodata("")->empty());
    for (const char* text : kNotUtf8) {
        EXPECT_FALSE(Zorvik_Util::cstrtostring(text)) << text;
        EXPECT_FALSE(Zorvik_Util::cstrtodata(text)) << text;
    }
}

// Both conversions share the protocol; the error is written on failure only.
TEST(AdapterUtil, SizeProtocol) {
    const std::string text = "\xE6\x97\xA5 text";  // 8 bytes
    const Bytes data = bytesOf(text);
    using Convert =
        unsigned long (*)(const std::string&, const Bytes&, char*, unsigned long, unsigned int*);
    // The lambdas capture nothing and so convert to plain function pointers; each ignores the
    // source it does not need, which lets one loop check both conversions.
    const Convert conversions[] = {
        [](const std::string& s, const Bytes&, char* out, unsigned long size, unsigned int* error) {
            return Zorvik_Util::stringtocstr(&s, out, size, error);
        },
        [](const std::string&, const Bytes& d, char* out, unsigned long size, unsigned int* error) {
            return Zorvik_Util::datatocstr(&d, reinterpret_cast<unsigned char*>(out), size, error);
        },
    };
    for (Convert convert : conversions) {
        // 7 is a marker that no check here expects as an error code, so finding it again proves
        // that a successful call left the variable alone.
        unsigned int error = 7;
        // A null buffer with size 0 asks for the length. The answer leaves out the NUL, so a
        // caller must allocate one byte more.
        EXPECT_EQ(convert(text, data, nullptr, 0, &error), 8u);
        EXPECT_EQ(error, 7u);

        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        // Eight bytes would hold the text but not its NUL, so the call fails with code 3 and the
        // first byte keeps its '#'.
        EXPECT_EQ(convert(text, data, buffer, 8, &error), 0u);
        EXPECT_EQ(error, 3u);
        EXPECT_EQ(buffer[0], '#');

        error = 7;
        // 8 bytes of text plus the NUL just fit in 9, and the result still counts only the text.
        // The NUL lands in buffer[8], so buffer[9] must remain '#'.
        EXPECT_EQ(convert(text, data, buffer, 9, &error), 8u);
        EXPECT_EQ(error, 7u);
        EXPECT_STREQ(buffer, text.c_str());
        EXPECT_EQ(buffer[9], '#');
    }
}

TEST(AdapterUtil, ConversionsRefuseWhatIsNoText) {
    unsigned int error = 0;
    // A missing source fails with code 1 even when only the size is asked for.
    EXPECT_EQ(Zorvik_Util::stringtocstr(nullptr, nullptr, 0, &error), 0u);
    EXPECT_EQ(error, 1u);
    error = 0;
    EXPECT_EQ(Zorvik_Util::datatocstr(nullptr, nullptr, 0, &error), 0u);
    EXPECT_EQ(error, 1u);
    for (const char* text : kNotUtf8) {
        const std::string string = text;
        const Bytes data = bytesOf(text);
        char buffer[16];
        error = 0;
        EXPECT_EQ(Zorvik_Util::stringtocstr(&string, buffer, sizeof buffer, &error), 0u);
        EXPECT_EQ(error, 1u);
        error = 0;
        EXPECT_EQ(Zorvik_Util::datatocstr(&data, reinterpret_cast<unsigned char*>(buffer),
                                          sizeof buffer, &error),
                  0u);
        EXPECT_EQ(error, 1u);
    }
    // The explicit length 3 keeps the bytes after the NUL, which the constructor would otherwise
    // drop. The size query already refuses such text.
    const std::string withNul("a\0b", 3);  // no C string can hold it
    error = 0;
    EXPECT_EQ(Zorvik_Util::stringtocstr(&withNul, nullptr, 0, &error), 0u);
    EXPECT_EQ(error, 1u);
}

TEST(AdapterUtil, RemoveBytesEverywhere) {
    const std::string removed = " standalone=\"no\"";
    const auto* bytes = reinterpret_cast<const unsigned char*>(removed.data());
    struct Case {
        std::string data;
        std::string expected;
    };
    // The second case puts the sequence at the start, twice in a row and at the end; the last one
    // lacks the closing quote, so a partial match must stay.
    const Case cases[] = {
        {"<?xml version=\"1.0\" standalone=\"no\"?>", "<?xml version=\"1.0\"?>"},
        {removed + "a" + removed + removed + "b" + removed, "ab"},
        {"nothing here", "nothing here"},
        {"", ""},
        {" standalone=\"no", " standalone=\"no"},
    };
    for (const Case& c : cases) {
        const Bytes data = bytesOf(c.data);
        const std::optional<Bytes> result =
            Zorvik_Util::removeBytesInData(&data, bytes, removed.size());
        ASSERT_TRUE(result);
        EXPECT_EQ(std::string(result->begin(), result->end()), c.expected);
    }
    const Bytes data = bytesOf("aaaa");
    // A sequence of length 0 matches nothing and gives the data back unchanged, whereas null data
    // or a null sequence of length 1 gives no result.
    EXPECT_EQ(*Zorvik_Util::removeBytesInData(&data, bytes, 0), data);
    EXPECT_FALSE(Zorvik_Util::removeBytesInData(nullptr, bytes, removed.size()));
    EXPECT_FALSE(Zorvik_Util::removeBytesInData(&data, nullptr, 1));
}

}  // namespace
