// What the tool reads from the library's log records: the records as the
// logger plug-in writes them, the place of a parse error, and the words of
// an XPath failure.
#include <gtest/gtest.h>

#include "library_records.h"

namespace {

TEST(LibraryRecords, ARecordLineGivesItsLevelAndItsMessageUnescaped) {
    const struct {
        std::string line;
        bool record;
        std::string level, message;
    } cases[] = {
        {"2027-01-01 01:49:27.541\td\t0\t/src/a.cpp\t54\tcomlib\tXML parse error at line 1", true,
         "d", "XML parse error at line 1"},
        // With an AppId field.
        {"2027-01-01 01:49:27.541\thost\te\t2\t/src/a.cpp\t54\tcomlib\tLoadXMLData() failed.", true,
         "e", "LoadXMLData() failed."},
        // The plug-in's escapes: backslash, line break, tab, a control byte.
        {"t\te\t0\tf\t1\tcomlib\ta\\\\b\\nc\\td\\x01e\\x7f", true, "e",
         std::string("a\\b\nc\td\x01"
                     "e\x7f")},
        // A backslash the plug-in never writes alone stays.
        {"t\te\t0\tf\t1\tcomlib\tend\\q\\x4\\", true, "e", "end\\q\\x4\\"},
        {"t\te\t0\tf\t1\tcomlib", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LogRecord record;
        ASSERT_EQ(parseRecord(c.line, record), c.record);
        if (!c.record) continue;
        EXPECT_EQ(record.level, c.level);
        EXPECT_EQ(record.message, c.message);
    }
}

TEST(LibraryRecords, AParseErrorRecordGivesLineColumnAndTheParsersReason) {
    const struct {
        std::string message;
        bool place;
        unsigned long line, column;
        std::string reason;
    } cases[] = {
        {"XML parse error at line 1, column 14: Opening and ending tag mismatch: a line 1 and b",
         true, 1, 14, "Opening and ending tag mismatch: a line 1 and b"},
        {"XML parse error at line 12, column 3: Entity 'bogus' not defined", true, 12, 3,
         "Entity 'bogus' not defined"},
        // A reason that keeps a line end of its own loses it; one of several
        // lines, or with control characters, is put on one line.
        {"XML parse error at line 2, column 1: Extra content\n", true, 2, 1, "Extra content"},
        {"XML parse error at line 1, column 9: Input is not proper UTF-8, indicate encoding !\n"
         "Bytes: 0xE9 0x3C 0x2F 0x63\n",
         true, 1, 9, "Input is not proper UTF-8, indicate encoding ! Bytes: 0xE9 0x3C 0x2F 0x63"},
        {"XML parse error at line 1, column 2: a\t\x1b[31mb\r\n  c", true, 1, 2, "a [31mb c"},
        {"XML parse error at line 0, column 0: Document is empty", true, 0, 0, "Document is empty"},
        {"XML parse error at line -1, column 4: x", false, 0, 0, ""},
        {"XML parse error at line 1, column : x", false, 0, 0, ""},
        {"XML parse error at line 1 column 2: x", false, 0, 0, ""},
        {"XML parse error at line 99999999999999999999, column 2: x", false, 0, 0, ""},
        {"NSXMLParser parseErrorOccurred[76]", false, 0, 0, ""},
        {"", false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ParsePlace place;
        ASSERT_EQ(parseErrorPlace(c.message, place), c.place);
        if (!c.place) continue;
        EXPECT_EQ(place.line, c.line);
        EXPECT_EQ(place.column, c.column);
        EXPECT_EQ(place.reason, c.reason);
    }
}

TEST(LibraryRecords, AnXPathFailureInWordsFromTheRecordElseFromItsCode) {
    const struct {
        std::string message, words;
    } cases[] = {
        {"[NSXMLDocument nodesForXPath: error:] is failed with code[1207] (invalid expression).",
         "invalid expression"},
        {"[NSXMLDocument nodesForXPath: error:] is failed with code[1219] (undefined namespace "
         "prefix svg).",
         "undefined namespace prefix svg"},
        {"[NSXMLNode nodesForXPath: error:] failed with code[2] (too many nodes)",
         "too many nodes"},
        // Words that hold parentheses of their own.
        {"[NSXMLDocument nodesForXPath: error:] is failed with code[1209] (unregistered "
         "function (foo)).",
         "unregistered function (foo)"},
        // Without words: what the code means.
        {"[NSXMLDocument nodesForXPath: error:] is failed with code[1207].", "invalid expression"},
        {"[NSXMLDocument nodesForXPath: error:] is failed with code[1219].",
         "undefined namespace prefix"},
        {"[NSXMLNode nodesForXPath: error:] failed with code[1201]", "number encoding"},
        {"[NSXMLNode nodesForXPath: error:] failed with code[1221]", "character out of XML range"},
        {"[NSXMLDocument nodesForXPath: error:] is failed with code[2].",
         "too many nodes or out of memory"},
        // Codes without words, and other records.
        {"[NSXMLDocument nodesForXPath: error:] is failed with code[1200].", ""},
        {"[NSXMLDocument nodesForXPath: error:] is failed with code[1222].", ""},
        {"[NSXMLDocument nodesForXPath: error:] is failed with code[-3].", ""},
        {"[NSXMLDocument nodesForXPath: error:] is failed with code[].", ""},
        {"lock failed by time out.", ""},
        {"LoadXMLData() failed with code[1207] (invalid expression).", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(xpathFailureWords(c.message), c.words);
    }
}

}  // namespace
