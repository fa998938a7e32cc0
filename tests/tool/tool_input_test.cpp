// The installed zorvik tool, run as a process: XML text in the encoding it
// declares, read the way the library's file loader reads files.
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace {

// UTF-16 of an ASCII or Latin-1 text, with a byte order mark.
std::string utf16(const std::string& latin1, bool bigEndian) {
    std::string out = bigEndian ? "\xfe\xff" : "\xff\xfe";
    for (const char c : latin1) {
        const char units[2] = {c, '\0'};
        out += bigEndian ? std::string{units[1], units[0]} : std::string(units, 2);
    }
    return out;
}

class ToolInputTest : public ToolTest {};

TEST_F(ToolInputTest, XmlTextLoadsInTheEncodingItDeclares) {
    const std::string latin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<cmd name=\"caf\xe9\">\xe0 la "
        "carte</cmd>\n";
    write("latin1.xml", latin1);
    write("utf16le.xml", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
                               "<cmd name=\"caf\xe9\">\xe0 la carte</cmd>",
                               false));
    // A byte order mark without a declaration.
    write("utf16be.xml", utf16("<cmd name=\"caf\xe9\">\xe0 la carte</cmd>", true));
    for (const char* file : {"latin1.xml", "utf16le.xml", "utf16be.xml"}) {
        SCOPED_TRACE(file);
        const ToolRun check = run({"check", "--xml", file});
        EXPECT_EQ(check.status, 0) << check.err;
        EXPECT_EQ(check.out, std::string(file) + ": OK\n");
        // The text comes out as UTF-8.
        EXPECT_EQ(run({"query", "--xml", "--text", file, "/cmd"}).out, "\xc3\xa0 la carte\n");
        EXPECT_EQ(run({"query", "--xml", file, "/cmd/@name"}).out, "caf\xc3\xa9\n");
    }
    // A file name that is no UTF-8 (the library takes UTF-8 paths only).
    write("caf\xe9.xml", latin1);
    const ToolRun named = run({"query", "--xml", "caf\xe9.xml", "/cmd/@name"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "caf\xc3\xa9\n");
    // From standard input as from a file.
    const ToolRun piped = run({"query", "--xml", "-", "/cmd/@name"}, latin1);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "caf\xc3\xa9\n");

    // pack reads its XML the same way; the container reads back the same text.
    ASSERT_EQ(run({"pack", "latin1.xml", "-o", "job.bin"}).status, 0);
    EXPECT_EQ(run({"query", "job.bin", "/cmd/@name"}).out, "caf\xc3\xa9\n");
    // An edit of a Latin-1 file keeps every character.
    ASSERT_EQ(run({"set", "--xml", "latin1.xml", "/cmd/@name", "\xc3\xa9t\xc3\xa9"}).status, 0);
    EXPECT_EQ(run({"query", "--xml", "latin1.xml", "/cmd/@name"}).out, "\xc3\xa9t\xc3\xa9\n");
    EXPECT_EQ(run({"query", "--xml", "--text", "latin1.xml", "/cmd"}).out, "\xc3\xa0 la carte\n");
}

TEST_F(ToolInputTest, XmlTextThatIsNotInItsEncodingFailsToLoad) {
    // Latin-1 bytes without a declaration are no UTF-8; a NUL is no character.
    write("undeclared.xml", "<cmd>caf\xe9</cmd>");
    write("nul.xml", std::string("<cmd>\0</cmd>", 12));
    for (const char* file : {"undeclared.xml", "nul.xml"}) {
        SCOPED_TRACE(file);
        const ToolRun result = run({"check", "--xml", file});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        const std::vector<std::string> lines = linesOf(result.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(
            lines.back().rfind(
                "zorvik: " + std::string(file) + ": cannot load as XML text: error 1 (failure)", 0),
            0u)
            << result.err;
    }
    // A missing file and a directory are told as such, before any load.
    expectOneErrorLine(run({"check", "--xml", "missing.xml"}),
                       "zorvik: missing.xml: cannot read: No such file or directory");
    expectOneErrorLine(run({"query", "--xml", ".", "/cmd"}),
                       "zorvik: .: cannot read: Is a directory");
}

// A malformed document is told as a compiler tells an error: where the
// parser stopped and why, then what it means for the file.
TEST_F(ToolInputTest, AMalformedDocumentIsToldWhereAndWhy) {
    std::string deep = "<cmd>";
    for (int i = 0; i < 300; ++i) deep += "<a>";
    for (int i = 0; i < 300; ++i) deep += "</a>";
    deep += "</cmd>";
    write("tags.bin", "<cmd><a></b></cmd>");
    write("entity.bin", "<cmd><a>&bogus;</a></cmd>");
    write("attr.bin", "<cmd><a x=1/></cmd>");
    write("deep.bin", deep);
    write("lines.xml", "<cmd>\n  <a>\n  </b>\n</cmd>\n");
    write("latin1.xml", "<cmd>caf\xe9</cmd>");
    const std::string container =
        "cannot load as a container: error 6 (the root element never "
        "closes)";
    const std::string xml = "cannot load as XML text: error 1 (failure)";
    const struct {
        std::vector<std::string> args;
        std::string input, place, begins;
    } cases[] = {
        {{"check", "tags.bin"},
         "",
         "tags.bin:1:13: Opening and ending tag mismatch: a line 1 and b",
         "zorvik: tags.bin: " + container},
        {{"check", "entity.bin"},
         "",
         "entity.bin:1:16: Entity 'bogus' not defined",
         "zorvik: entity.bin: " + container},
        {{"check", "attr.bin"},
         "",
         "attr.bin:1:11: AttValue: \" or ' expected",
         "zorvik: attr.bin: " + container},
        {{"check", "deep.bin"},
         "",
         "deep.bin:1:774: Excessive depth in document: 256 use XML_PARSE_HUGE option",
         "zorvik: deep.bin: " + container},
        // XML text: lines and columns of the file.
        {{"check", "--xml", "lines.xml"},
         "",
         "lines.xml:3:7: Opening and ending tag mismatch: a line 2 and b",
         "zorvik: lines.xml: " + xml},
        // A reason of two lines is told on one.
        {{"query", "--xml", "latin1.xml", "/cmd"},
         "",
         "latin1.xml:1:9: Input is not proper UTF-8, indicate encoding ! Bytes: 0xE9 0x3C 0x2F "
         "0x63",
         "zorvik: latin1.xml: " + xml},
        // Standard input by its name.
        {{"check", "-"},
         "<cmd><a></b></cmd>",
         "<stdin>:1:13: Opening and ending tag mismatch: a line 1 and b",
         "zorvik: <stdin>: " + container},
        {{"check", "--xml", "-"},
         "<cmd>\n<a></b></cmd>",
         "<stdin>:2:8: Opening and ending tag mismatch: a line 2 and b",
         "zorvik: <stdin>: " + xml},
        {{"remove", "tags.bin", "//a"},
         "",
         "tags.bin:1:13: Opening and ending tag mismatch: a line 1 and b",
         "zorvik: tags.bin: " + container},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        expectParseError(run(c.args, c.input), c.place, c.begins);
    }
    EXPECT_EQ(read("tags.bin"), "<cmd><a></b></cmd>");
}

}  // namespace
