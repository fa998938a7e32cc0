// The installed zorvik tool, run as a process: XPath queries and the edits
// that write a container back with its application data.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tool_fixture.h"

namespace {

// Runs the tool's query and edit commands on a small container and checks that an edit changes the
// XML part only. The fixture writes the same container before each test; a test then edits it in
// place, into another file or through standard output, and reads the result back with further runs
// of the tool. Application data is compared byte for byte after edits, and after failed commands
// the input must equal what was written at the start. Edits in place build on each other, so their
// order within a test matters.
const std::string kItemsData = std::string("\x00\x01</cmd>\n", 9);
// Application data that holds a "</cmd>" of its own stays data.
const std::string kItems =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<cmd name=\"print\"><copies>2</copies><item id=\"1\" state=\"new\">A</item>"
    "<item id=\"2\">B<b>x</b></item></cmd>" +
    kItemsData;

class ToolEditTest : public ToolTest {
protected:
    void SetUp() override {
        // The base class first asserts that the scratch directory exists; the container is written
        // into it after that.
        ToolTest::SetUp();
        write("items.bin", kItems);
    }
    // The file's XML part as the library writes it, and its application data.
    std::string xmlOf(const std::string& name) { return run({"show", "--xml-only", name}).out; }
    // With --data alone split sends just the data to standard output, so out holds those bytes and
    // nothing else. The status check is not fatal because gtest's ASSERT macros cannot be used in
    // a function that returns a value.
    std::string dataOf(const std::string& name) {
        const ToolRun result = run({"split", name, "--data", "-"});
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    }
};

TEST_F(ToolEditTest, QueryPrintsElementsAsXmlAndAttributesAsValues) {
    // An empty out marks the one case that must fail. A count of 0 is a successful answer, while a
    // query without --count that selects nothing is an error. With --text an element gives the
    // text of all its descendants, so "B" and the "x" inside b become "Bx".
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"query", "items.bin", "//item"},
         "<item id=\"1\" state=\"new\">A</item>\n<item id=\"2\">B<b>x</b></item>\n"},
        {{"query", "items.bin", "/cmd/copies"}, "<copies>2</copies>\n"},
        {{"query", "items.bin", "//@id"}, "1\n2\n"},
        {{"query", "items.bin", "/cmd/@name"}, "print\n"},
        {{"query", "--text", "items.bin", "//item"}, "A\nBx\n"},
        {{"query", "--count", "items.bin", "//item"}, "2\n"},
        {{"query", "--count", "items.bin", "//nothing"}, "0\n"},
        {{"query", "-", "count(/cmd)"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        // Each run is given the container as standard input, for the sake of the case that names
        // "-"; the others name the file.
        const ToolRun result = run(c.args, kItems);
        if (c.out.empty()) {
            // A number is no node: nothing is selected.
            expectOneErrorLine(result, "zorvik: <stdin>: \"count(/cmd)\" selects no element");
            continue;
        }
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
    // The root element, pretty-printed as the library writes it.
    EXPECT_EQ(run({"query", "items.bin", "/cmd"}).out,
              "<cmd name=\"print\">\n    <copies>2</copies>\n"
              "    <item id=\"1\" state=\"new\">A</item>\n"
              "    <item id=\"2\">B<b>x</b></item>\n</cmd>\n");
    // A query changes nothing.
    EXPECT_EQ(read("items.bin"), kItems);
}

TEST_F(ToolEditTest, EditsWriteTheFileBackWithItsApplicationData) {
    // Set before the first edit, so that the mode read at the end shows whether rewriting the file
    // kept it.
    chmod(path("items.bin").c_str(), 0640);
    // Each command reads what the one before it wrote. The set-attr changes "new" to "done" on the
    // first item and adds the attribute to the second; removing b takes its "x" along and leaves
    // "B"; the last command drops the first item's id.
    ASSERT_EQ(run({"set", "items.bin", "/cmd/copies", "3"}).status, 0);
    ASSERT_EQ(run({"set", "items.bin", "//item[2]/@id", "two"}).status, 0);
    ASSERT_EQ(run({"set-attr", "items.bin", "//item", "state", "done"}).status, 0);
    ASSERT_EQ(run({"remove", "items.bin", "//b"}).status, 0);
    ASSERT_EQ(run({"remove", "items.bin", "//item[1]/@id"}).status, 0);
    EXPECT_EQ(xmlOf("items.bin"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<cmd name=\"print\">\n"
              "    <copies>3</copies>\n"
              "    <item state=\"done\">A</item>\n"
              "    <item id=\"two\" state=\"done\">B</item>\n"
              "</cmd>\n");
    // The data comes through five rewrites whole: a NUL, a 0x01, the six bytes of "</cmd>" and a
    // line break, nine in all. The split has to be at the first "</cmd>", or part of the data
    // would count as XML.
    EXPECT_EQ(dataOf("items.bin"), kItemsData);
    struct stat st;
    ASSERT_EQ(stat(path("items.bin").c_str(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permission bits with the set-ID and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Setting an element's text replaces its whole content.
    ASSERT_EQ(run({"set", "items.bin", "/cmd", "gone"}).status, 0);
    // The copies and item elements are gone along with any text, but the name attribute stays, as
    // it is not part of the content.
    EXPECT_EQ(run({"query", "items.bin", "/cmd"}).out, "<cmd name=\"print\">gone</cmd>\n");
}

TEST_F(ToolEditTest, EditsGoToAnotherFileOrToStandardOutput) {
    ToolRun result = run({"set", "items.bin", "/cmd/copies", "5", "-o", "out.bin"});
    ASSERT_EQ(result.status, 0) << result.err;
    // With -o the edited container goes to out.bin only, and the input keeps its original bytes,
    // layout included.
    EXPECT_EQ(read("items.bin"), kItems);
    EXPECT_EQ(run({"query", "out.bin", "/cmd/copies"}).out, "<copies>5</copies>\n");
    EXPECT_EQ(dataOf("out.bin"), kItemsData);

    // From standard input the result goes to standard output.
    result = run({"remove", "-", "//item"}, kItems);
    ASSERT_EQ(result.status, 0) << result.err;
    // The captured output is saved under a name so that the next runs can read it as a container;
    // write() uses binary mode, which keeps the NUL and the line break.
    write("piped.bin", result.out);
    EXPECT_EQ(run({"query", "--count", "piped.bin", "//item"}).out, "0\n");
    EXPECT_EQ(dataOf("piped.bin"), kItemsData);
    // Here the input is a file, so "-o -" is what sends the result to standard output. The new
    // attribute follows the existing one.
    result = run({"set-attr", "items.bin", "/cmd", "copies", "1", "-o", "-"});
    ASSERT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("<cmd name=\"print\" copies=\"1\">"), std::string::npos);
}

// A failed edit writes nothing: the file stays as it was.
TEST_F(ToolEditTest, FailedEditsLeaveTheFileAsItWas) {
    write("open.bin", "<cmd><item>");
    // A regular file, so that "file/x.bin" has a parent that is no directory and the edit fails
    // only when it comes to write.
    write("file", "");
    // The edits fail at different stages: a bad expression, an empty selection, a target the
    // command does not take, a name or value XML does not allow, and an output that cannot be
    // written. The bytes ef bf be are valid UTF-8 for U+FFFE, which XML 1.0 excludes, as it does
    // the control characters 0x02 and 0x1b. The root is refused even when selected together with
    // copies.
    const struct {
        std::vector<std::string> args;
        std::string begins;
    } cases[] = {
        {{"set", "items.bin", "//item[", "x"},
         "zorvik: items.bin: cannot evaluate the XPath expression \"//item[\": error 1 (failure)"},
        {{"query", "items.bin", "/cmd/@@"},
         "zorvik: items.bin: cannot evaluate the XPath expression"},
        {{"set", "items.bin", "//nothing", "x"},
         "zorvik: items.bin: \"//nothing\" selects no element or attribute"},
        {{"query", "items.bin", "//nothing"},
         "zorvik: items.bin: \"//nothing\" selects no element or attribute"},
        {{"remove", "items.bin", "/cmd"}, "zorvik: items.bin: cannot remove the root element"},
        {{"remove", "items.bin", "//copies | /cmd"},
         "zorvik: items.bin: cannot remove the root element"},
        {{"set-attr", "items.bin", "//@id", "a", "b"},
         "zorvik: items.bin: \"//@id\" selects an attribute"},
        {{"set-attr", "items.bin", "/cmd", "bad name", "b"},
         "zorvik: items.bin: cannot set the attribute: error 1 (failure)"},
        // Text XML cannot carry would leave a file that no longer loads.
        {{"set-attr", "items.bin", "/cmd/copies", "k", "v\x02"},
         "zorvik: items.bin: cannot set the attribute"},
        {{"set-attr", "items.bin", "/cmd/copies", "p:", "v"},
         "zorvik: items.bin: cannot set the attribute"},
        {{"set", "items.bin", "/cmd/copies", "\xef\xbf\xbe"}, "zorvik: items.bin: cannot set"},
        {{"set", "items.bin", "//item[1]/@id", "\x1b[0m"}, "zorvik: items.bin: cannot set"},
        {{"set", "items.bin", "/cmd/copies", "3", "-o", "file/x.bin"},
         "zorvik: file/x.bin: cannot write: Not a directory"},
        {{"set", "open.bin", "/cmd", "x"},
         "zorvik: open.bin: cannot load as a container: error 6 (the root element never closes)"},
        {{"remove", "missing.bin", "//item"}, "zorvik: missing.bin: cannot read: No such file"},
    };
    for (const auto& c : cases) {
        // The trace reads args[2], so each case needs at least three arguments.
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        const ToolRun result = run(c.args);
        expectOneErrorLine(result, c.begins);
        EXPECT_EQ(result.out, "");
    }
    // Checked once after the whole table, so an edit by any case would show. It also covers
    // "//copies | /cmd": copies could be removed by itself, yet it must still be there.
    EXPECT_EQ(read("items.bin"), kItems);
    EXPECT_EQ(read("open.bin"), "<cmd><item>");
}

TEST_F(ToolEditTest, EditCommandsHaveHelpWithExamples) {
    for (const char* command : {"query", "set", "set-attr", "remove"}) {
        SCOPED_TRACE(command);
        const ToolRun help = run({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find(std::string("Usage: zorvik ") + command), std::string::npos);
        EXPECT_NE(help.out.find("Example:\n  zorvik " + std::string(command)), std::string::npos);
    }
    // These lack an expression, a value or every argument, or combine --count with --text. They
    // must end with status 2, unlike the failures of a well-formed command, which end with 1.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"query", "items.bin"},
             {"set", "items.bin", "/cmd"},
             {"set-attr", "items.bin", "/cmd", "a"},
             {"remove"},
             {"query", "--count", "--text", "items.bin", "/cmd"}}) {
        const ToolRun result = run(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(linesOf(result.err).size(), 1u) << result.err;
    }
}

}  // namespace
