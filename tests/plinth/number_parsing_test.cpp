/*
 * Drives the eight text-to-number parsers from one table, then the two width-based functions
 * beneath the global namespace and the global trim. Each table row names a parser, a text and the
 * expected value; parse picks the function, and parseWith presets the output to 77 and returns it
 * as text. That common text form lets signed and unsigned results of both widths share a table. A
 * refused text has to leave the 77 in place.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "zorvik/plinth.hpp"

namespace {

// The values index the name table in parserName, so both lists must keep the same order.
enum class Parser { kU10_32, kI10_32, kU10_64, kI10_64, kU16_32, kI16_32, kU16_64, kI16_64 };

const char* parserName(Parser parser) {
    static const char* const kNames[] = {
        "string10_to_uint32", "string10_to_int32", "string10_to_uint64", "string10_to_int64",
        "string16_to_uint32", "string16_to_int32", "string16_to_uint64", "string16_to_int64"};
    return kNames[static_cast<int>(parser)];
}

// Text form of the preset in parseWith; the two must change together. A row that expects 77 as a
// parsed value would prove nothing about the output.
const char* const kUntouched = "77";

// T is deduced from the parser's output pointer, so a single body serves all four integer types.
template <typename T>
std::string parseWith(bool (*function)(const char*, T*), const char* text, bool* ok) {
    T value = 77;
    *ok = function(text, &value);
    return std::to_string(value);
}

// Runs one parser with an output preset to 77; returns the output as text.
std::string parse(Parser parser, const char* text, bool* ok) {
    switch (parser) {
    case Parser::kU10_32: return parseWith(plinth::string10_to_uint32, text, ok);
    case Parser::kI10_32: return parseWith(plinth::string10_to_int32, text, ok);
    case Parser::kU10_64: return parseWith(plinth::string10_to_uint64, text, ok);
    case Parser::kI10_64: return parseWith(plinth::string10_to_int64, text, ok);
    case Parser::kU16_32: return parseWith(plinth::string16_to_uint32, text, ok);
    case Parser::kI16_32: return parseWith(plinth::string16_to_int32, text, ok);
    case Parser::kU16_64: return parseWith(plinth::string16_to_uint64, text, ok);
    case Parser::kI16_64: return parseWith(plinth::string16_to_int64, text, ok);
    }
    // Reached only by a value that is not one of the enumerators.
    return "";
}

struct ParseCase {
    Parser parser;
    const char* text;
    const char* value;  // null: the text is refused and the output stays untouched
};

// Rows sit on both sides of each limit. FFFFFFFF is 4294967295 for the unsigned 32-bit parser, but
// the signed one refuses it as above 2147483647 and does not wrap it to -1. A minus sign is
// refused for unsigned types even in "-0", and a prefix without digits, as in "0x", is no number.
const ParseCase kParseCases[] = {
    {Parser::kI10_32, " 42 ", "42"},
    {Parser::kI10_32, "\t-7\n", "-7"},
    {Parser::kI10_32, "+42", "42"},
    {Parser::kI10_32, "-2147483648", "-2147483648"},
    {Parser::kI10_32, "2147483647", "2147483647"},
    {Parser::kI10_32, "2147483648", nullptr},
    {Parser::kI10_32, "-2147483649", nullptr},
    {Parser::kI10_32, "42x", nullptr},
    {Parser::kI10_32, "4 2", nullptr},
    {Parser::kI10_32, "", nullptr},
    {Parser::kI10_32, "   ", nullptr},
    {Parser::kI10_32, "+", nullptr},
    {Parser::kU10_32, "-0", nullptr},
    {Parser::kU10_32, " -1", nullptr},
    {Parser::kU10_32, "0", "0"},
    {Parser::kU10_32, "+5", "5"},
    {Parser::kU10_32, "4294967295", "4294967295"},
    {Parser::kU10_32, "4294967296", nullptr},
    {Parser::kU10_32, "12 ", "12"},
    {Parser::kU16_32, "ff", "255"},
    {Parser::kU16_32, "0xFF", "255"},
    {Parser::kU16_32, " 0Xff ", "255"},
    {Parser::kU16_32, "FFFFFFFF", "4294967295"},
    {Parser::kU16_32, "100000000", nullptr},
    {Parser::kU16_32, "0x", nullptr},
    {Parser::kU16_32, "fg", nullptr},
    {Parser::kI16_32, "FFFFFFFF", nullptr},
    {Parser::kI16_32, "-1F", "-31"},
    {Parser::kI16_32, "7fffffff", "2147483647"},
    {Parser::kI16_32, "-80000000", "-2147483648"},
    {Parser::kI16_32, "-80000001", nullptr},
    {Parser::kU10_64, "18446744073709551615", "18446744073709551615"},
    {Parser::kU10_64, "18446744073709551616", nullptr},
    {Parser::kU10_64, "-1", nullptr},
    {Parser::kU10_64, " 4294967296 ", "4294967296"},
    {Parser::kI10_64, "-9223372036854775808", "-9223372036854775808"},
    {Parser::kI10_64, "9223372036854775807", "9223372036854775807"},
    {Parser::kI10_64, "9223372036854775808", nullptr},
    {Parser::kI10_64, "1.5", nullptr},
    {Parser::kU16_64, "FFFFFFFFFFFFFFFF", "18446744073709551615"},
    {Parser::kU16_64, "10000000000000000", nullptr},
    {Parser::kU16_64, "-1", nullptr},
    {Parser::kI16_64, "FFFFFFFFFFFFFFFF", nullptr},
    {Parser::kI16_64, "7FFFFFFFFFFFFFFF", "9223372036854775807"},
    {Parser::kI16_64, "-0x10", "-16"},
};

TEST(PlinthNumberParsing, ParsesWholeTextsAndRefusesTheRest) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(std::string(parserName(c.parser)) + "(\"" + c.text + "\")");
        bool ok = false;
        const std::string value = parse(c.parser, c.text, &ok);
        EXPECT_EQ(ok, c.value != nullptr);
        EXPECT_EQ(value, c.value ? c.value : kUntouched);
    }
}

TEST(PlinthNumberParsing, NullTextOrOutputIsRefused) {
    const Parser all[] = {Parser::kU10_32, Parser::kI10_32, Parser::kU10_64, Parser::kI10_64,
                          Parser::kU16_32, Parser::kI16_32, Parser::kU16_64, Parser::kI16_64};
    for (Parser parser : all) {
        SCOPED_TRACE(parserName(parser));
        // Preset to true, so the check below proves that the parser returned false.
        bool ok = true;
        EXPECT_EQ(parse(parser, nullptr, &ok), kUntouched);
        EXPECT_FALSE(ok);
    }
    // parseWith always supplies an output, so a null one has to be passed directly.
    EXPECT_FALSE(plinth::string10_to_uint32("1", nullptr));
    EXPECT_FALSE(plinth::string10_to_int32("1", nullptr));
    EXPECT_FALSE(plinth::string10_to_uint64("1", nullptr));
    EXPECT_FALSE(plinth::string10_to_int64("1", nullptr));
    EXPECT_FALSE(plinth::string16_to_uint32("1", nullptr));
    EXPECT_FALSE(plinth::string16_to_int32("1", nullptr));
    EXPECT_FALSE(plinth::string16_to_uint64("1", nullptr));
    EXPECT_FALSE(plinth::string16_to_int64("1", nullptr));
}

TEST(PlinthNumberParsing, WidthParsersUseTheUnsignedSlotFirstAndNeedOne) {
    unsigned int u32 = 5;
    int i32 = 5;
    // With both slots given, only the unsigned one is written; the signed one keeps its 5.
    EXPECT_TRUE(string_to_any32("9", 10, &u32, &i32));
    EXPECT_EQ(u32, 9u);
    EXPECT_EQ(i32, 5);
    // The signed slot could hold -9, but it is no fallback: the unsigned slot decides, and it
    // takes no minus sign.
    EXPECT_FALSE(string_to_any32("-9", 10, &u32, &i32));
    EXPECT_FALSE(string_to_any32("9", 10, nullptr, nullptr));
    EXPECT_FALSE(string_to_any32(nullptr, 10, &u32, nullptr));

    unsigned long long u64 = 5;
    long long i64 = 5;
    EXPECT_TRUE(string_to_any64("9", 10, &u64, &i64));
    EXPECT_EQ(u64, 9u);
    EXPECT_EQ(i64, 5);
    EXPECT_FALSE(string_to_any64("9", 10, nullptr, nullptr));
    EXPECT_FALSE(string_to_any64(nullptr, 10, nullptr, &i64));
    EXPECT_EQ(i64, 5);
}

struct TrimCase {
    const char* text;
    const char* copy;  // null: no copy is made
};

// The global trim returns null when the text needs no trimming, and otherwise a new string that
// the caller frees. A text of blanks gives an empty copy, not null, so null means "use the
// original" and not "nothing left".
TEST(PlinthNumberParsing, GlobalTrimCopiesOnlyWhenThereIsSomethingToTrim) {
    const TrimCase cases[] = {
        {"abc", nullptr}, {"", nullptr},         {"a b", nullptr}, {" abc", "abc"},
        {"abc\t", "abc"}, {" \n a b \r", "a b"}, {"   ", ""},      {"\v", ""},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        char* copy = trim(c.text);
        if (c.copy) {
            ASSERT_NE(copy, nullptr);
            EXPECT_STREQ(copy, c.copy);
            EXPECT_NE(copy, c.text);
        } else {
            EXPECT_EQ(copy, nullptr);
        }
        // Freeing null does nothing, so the rows without a copy need no branch of their own.
        free(copy);
    }
    EXPECT_EQ(trim(static_cast<const char*>(nullptr)), nullptr);
}

}  // namespace
