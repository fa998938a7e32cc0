// The installed zorvik tool, run as a process: looking at, checking,
// splitting and packing containers, its usage errors, help and version.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tool_fixture.h"
#include "zorvik/version.h"

namespace {

// Drives the installed tool as a process in a scratch directory and compares its exit status,
// standard output and standard error with what is expected. A test writes its input files, runs
// the tool on them through the fixture, then looks at the captured streams or at the files the
// tool wrote. The results fall into three statuses: 0 for success, 1 when an input or output
// fails, 2 when the command line itself is wrong. The tests share only constants (a job container,
// its data, its XML as the library prints it), since gtest builds a new fixture object for each
// test.
TEST_F(ToolTest, ShowPrintsTheXmlPartThenTheDataSizeAndAHexDump) {
    write("job.bin", kJob);
    const ToolRun result = run({"show", "job.bin"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, kJobXml + "\n" +
                              "application data: 10 bytes\n"
                              "00000000  01 0a 00 70 61 79 6c 6f  61 64"
                              "                    |...payload|\n");
}

TEST_F(ToolTest, ShowSelectsAPartAndCutsTheDump) {
    write("job.bin", kJob);
    // The library's XML text ends at "</cmd>" with no line break; show adds one, hence the extra
    // "\n" after kJobXml.
    EXPECT_EQ(run({"show", "--xml-only", "job.bin"}).out, kJobXml + "\n");
    // The limit cuts the dump, not the size line: of 10 bytes 2 are dumped and 8 are counted as
    // left. With a limit of 0, as in the run below, no dump line appears and all 10 are counted.
    EXPECT_EQ(run({"show", "--data-only", "--hex", "2", "job.bin"}).out,
              "application data: 10 bytes\n"
              "00000000  01 0a                                             |..|\n"
              "... 8 more bytes\n");
    // From standard input.
    const ToolRun fromStdin = run({"show", "--data-only", "--hex", "0", "-"}, kJob);
    EXPECT_EQ(fromStdin.status, 0);
    EXPECT_EQ(fromStdin.out, "application data: 10 bytes\n... 10 more bytes\n");
    // XML text without application data.
    write("plain.xml", "<other><a/></other>\n");
    // With --xml the whole file is one XML text, so a root element other than cmd is accepted and
    // the size line reports 0 bytes. Read as a container, such a file is refused for lack of a
    // "</cmd>".
    const ToolRun xml = run({"show", "--xml", "plain.xml"});
    EXPECT_EQ(xml.status, 0) << xml.err;
    EXPECT_NE(xml.out.find("<other>"), std::string::npos);
    EXPECT_NE(xml.out.find("application data: 0 bytes\n"), std::string::npos);
}

// Each bad input: one line on standard error, naming the file, and status
// 1; a malformed document has the parser's place and reason before it.
TEST_F(ToolTest, BadInputGivesOneErrorLineNamingTheFile) {
    // Malformed, so the parser fails and gives a place. The next two files are well-formed XML and
    // fail only because the literal "</cmd>" is not in them; "<cmd/>" closes its root without it.
    write("open.bin", "<cmd><copies>2</copies>");
    write("other.xml", "<job><a/></job>");
    write("closed.xml", "<cmd/>");
    write("empty.bin", "");
    // The length must be given, as a plain literal would end at the NUL: 5 bytes of "<cmd>", the
    // NUL and 6 of "</cmd>" make 12. The NUL is byte 6, the column expected for this file.
    write("nul.xml", std::string("<cmd>\0</cmd>", 12));
    // The column is one past the end of the input: "<cmd>" is 5 characters, "<copies>" 8, "2" 1
    // and "</copies>" 9, together 23, so the parser stops at 24.
    const std::string unclosed = "open.bin:1:24: Premature end of data in tag cmd line 1";
    // An empty place means that no parser line may come before the error line; begins is only the
    // start of the error line, so a reason after it may vary.
    const struct {
        std::vector<std::string> args;
        std::string place, begins;
    } cases[] = {
        {{"show", "missing.bin"},
         "",
         "zorvik: missing.bin: cannot read: No such file or directory"},
        {{"show", "."}, "", "zorvik: .: cannot read: Is a directory"},
        {{"show", "open.bin"},
         unclosed,
         "zorvik: open.bin: cannot load as a container: error 6 (the root element never closes)"},
        {{"show", "other.xml"}, "", "zorvik: other.xml: not a container: no \"</cmd>\" in it"},
        {{"show", "closed.xml"}, "", "zorvik: closed.xml: not a container: no \"</cmd>\" in it"},
        {{"show", "empty.bin"},
         "empty.bin:1:1: Document is empty",
         "zorvik: empty.bin: not a container"},
        {{"show", "--xml", "nul.xml"},
         "nul.xml:1:6: Premature end of data in tag cmd line 1",
         "zorvik: nul.xml: cannot load as XML text: error 1"},
        {{"split", "open.bin", "--xml", "x.xml"},
         unclosed,
         "zorvik: open.bin: cannot load as a container"},
        {{"pack", "open.bin", "-o", "x.bin"},
         unclosed,
         "zorvik: open.bin: cannot load as XML text: error 1"},
        {{"pack", "other.xml", "-o", "x.bin"}, "", "zorvik: other.xml: cannot be a container"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        // A fatal assertion inside the helper returns from the helper only, so the remaining cases
        // still run.
        expectParseError(run(c.args), c.place, c.begins);
    }
    // read() returns an empty string for a file that cannot be opened, so these two hold as long
    // as the failed split and pack runs put no bytes into their outputs.
    EXPECT_EQ(read("x.xml"), "");
    EXPECT_EQ(read("x.bin"), "");
}

TEST_F(ToolTest, CheckSaysOkOrWhyPerFileAndFailsWhenAnyFails) {
    write("good.bin", kJob);
    write("open.bin", "<cmd><copies>");
    write("good.xml", "<settings/>");
    // The bad files stand between two good ones: standard input, the last argument, must still be
    // checked after two failures. One failing file is enough to make the status 1.
    const ToolRun mixed = run({"check", "good.bin", "open.bin", "missing.bin", "-"}, kJob);
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.out, "good.bin: OK\n<stdin>: OK\n");
    const std::vector<std::string> errors = linesOf(mixed.err);
    // Two lines for open.bin, the parser's place and the error, and one for missing.bin, which
    // never got as far as a parser. The fatal check also guards the indexing below.
    ASSERT_EQ(errors.size(), 3u) << mixed.err;
    // Where the parser stopped and why, then the code, its meaning and the
    // reason the library logged.
    EXPECT_EQ(errors[0], "open.bin:1:14: Premature end of data in tag copies line 1");
    EXPECT_EQ(errors[1],
              "zorvik: open.bin: cannot load as a container: error 6 (the root element never "
              "closes): DivideXMLandAppData() failed.");
    EXPECT_EQ(errors[2], "zorvik: missing.bin: cannot read: No such file or directory");

    const ToolRun good = run({"check", "good.bin"});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err, "");
    const ToolRun xml = run({"check", "--xml", "good.xml"});
    EXPECT_EQ(xml.status, 0) << xml.err;
    EXPECT_EQ(xml.out, "good.xml: OK\n");
}

TEST_F(ToolTest, SplitAndPackGoBetweenAContainerAndItsParts) {
    write("job.bin", kJob);
    ToolRun result = run({"split", "job.bin", "--xml", "job.xml", "--data", "job.data"});
    // split must succeed before its output files are worth comparing, and pack below takes those
    // files as its input.
    ASSERT_EQ(result.status, 0) << result.err;
    // The parts exactly as they stand in the container.
    EXPECT_EQ(read("job.xml"), kJob.substr(0, kJob.size() - kJobData.size()));
    EXPECT_EQ(read("job.data"), kJobData);

    result = run({"pack", "job.xml", "job.data", "-o", "again.bin"});
    ASSERT_EQ(result.status, 0) << result.err;
    // pack writes the XML part in the library's own layout, so the result equals kJobXml plus the
    // data and not the bytes of kJob, whose elements stand on one line. The data bytes are carried
    // over unchanged.
    EXPECT_EQ(read("again.bin"), kJobXml + kJobData);

    // Standard input and output: the data from stdin, the container to stdout.
    result = run({"pack", "job.xml", "-", "-o", "-"}, "DATA");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, kJobXml + "DATA");
    // Without data: the XML part alone.
    result = run({"pack", "job.xml", "-o", "-"});
    EXPECT_EQ(result.out, kJobXml);
    // Only the part asked for is written: with --data alone, nothing of the XML mixes into
    // standard output.
    result = run({"split", "-", "--data", "-"}, kJob);
    EXPECT_EQ(result.out, kJobData);
}

TEST_F(ToolTest, AFileThatCannotBeWrittenIsAnErrorAndNothingIsLeftBehind) {
    write("job.bin", kJob);
    write("job.xml", kJobXml);
    // A regular file used as a directory in "file/job.xml" gives the "Not a directory" error; the
    // two runs after it cover a missing directory and a directory given as the output file.
    write("file", "not a directory");
    const ToolRun result = run({"split", "job.bin", "--xml", "file/job.xml"});
    expectOneErrorLine(result, "zorvik: file/job.xml: cannot write: Not a directory");
    const ToolRun missingDir = run({"pack", "job.xml", "-o", "no/such/dir/x.bin"});
    expectOneErrorLine(missingDir, "zorvik: no/such/dir/x.bin: cannot write: No such file");
    const ToolRun directory = run({"split", "job.bin", "--data", "."});
    expectOneErrorLine(directory, "zorvik: .: cannot write: Is a directory");
    std::vector<std::string> left;
    // Listing the whole directory also catches a temporary file or a newly made "no" directory,
    // which checks on the named outputs would miss.
    for (const auto& entry : std::filesystem::directory_iterator(path("")))
        left.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no specified order, so they are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"file", "job.bin", "job.xml"}));
}

TEST_F(ToolTest, WrongUsageGivesStatus2AndOneLine) {
    write("job.bin", kJob);
    // Each entry is wrong by its arguments alone: no command or an unknown one, no file, an
    // unknown option, two options that exclude each other, a split with no output named, a pack
    // without -o, or an unknown log level. job.bin exists and is valid, so a status of 2 cannot
    // come from the file.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"show"},
        {"show", "--bogus", "job.bin"},
        {"show", "--xml-only", "--data-only", "job.bin"},
        {"show", "--hex", "many", "job.bin"},
        // A bad number is no number of bytes: not taken modulo 2^64, cut
        // or read as far as it goes.
        {"show", "--hex", "-5", "job.bin"},
        {"show", "--hex=-1", "job.bin"},
        {"show", "--hex", "1e3", "job.bin"},
        {"show", "--hex", "12x", "job.bin"},
        {"show", "--hex", "", "job.bin"},
        {"show", "--hex", "99999999999999999999", "job.bin"},
        {"check"},
        {"split", "job.bin"},
        {"pack", "job.bin"},
        {"--log", "verbose", "show", "job.bin"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const std::string& arg : args) joined += arg + " ";
        SCOPED_TRACE(joined);
        const ToolRun result = run(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        const std::vector<std::string> lines = linesOf(result.err);
        ASSERT_EQ(lines.size(), 1u) << result.err;
        // rfind with position 0 can match only at the start, which makes it a test for a prefix.
        EXPECT_EQ(lines[0].rfind("zorvik: ", 0), 0u) << lines[0];
    }
}

TEST_F(ToolTest, AnUnknownCommandIsNamed) {
    const ToolRun result = run({"frobnicate", "job.bin"});
    // job.bin is not written in this test, so the unknown command has to be reported before the
    // file matters; a file that cannot be read would give status 1.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "zorvik: unknown command \"frobnicate\" (see zorvik --help)\n");
}

TEST_F(ToolTest, HelpForTheToolAndEachCommandHasAnExample) {
    const ToolRun tool = run({"--help"});
    EXPECT_EQ(tool.status, 0);
    EXPECT_NE(tool.out.find("Usage: zorvik"), std::string::npos);
    EXPECT_NE(tool.out.find("Examples:"), std::string::npos);
    for (const char* command : {"show", "check", "split", "pack"}) {
        SCOPED_TRACE(command);
        // Help asked for is a success: it goes to standard output with status 0, while wrong usage
        // goes to standard error with status 2.
        const ToolRun help = run({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find(std::string("Usage: zorvik ") + command), std::string::npos)
            << help.out;
        EXPECT_NE(help.out.find("Example:\n  zorvik " + std::string(command)), std::string::npos);
    }
    const ToolRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version comes from the header this test is compiled with, so an installed tool built
    // from another version fails here.
    EXPECT_EQ(version.out, std::string("zorvik ") + ZORVIK_VERSION_STRING + "\n");
}

// The library's records reach standard error only when asked for.
TEST_F(ToolTest, LogShowsTheLibrarysRecordsOfTheRun) {
    // "<cmd>" is 5 characters and never closes, so the parser stops at column 6; the places 1:6
    // below come from this.
    write("open.bin", "<cmd>");
    // Without --log: where the parser stopped, and the error line.
    const ToolRun quiet = run({"check", "open.bin"});
    EXPECT_EQ(linesOf(quiet.err).size(), 2u) << quiet.err;

    const ToolRun verbose = run({"--log", "d", "check", "open.bin"});
    EXPECT_EQ(verbose.status, 1);
    const std::vector<std::string> lines = linesOf(verbose.err);
    // At least one record, the parser's place and the error line. The check is fatal because the
    // code below indexes the first line and the last two.
    ASSERT_GE(lines.size(), 3u) << verbose.err;
    // Records: time, level, code, file, line, component, message.
    EXPECT_NE(lines[0].find("\td\t0\t"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\tcomlib\t"), std::string::npos) << lines[0];
    EXPECT_NE(verbose.err.find("\te\t0\t"), std::string::npos);
    EXPECT_EQ(lines.back().rfind("zorvik: open.bin: ", 0), 0u);

    // The record of the parse error is shown once as a record, once told.
    EXPECT_NE(verbose.err.find("\tXML parse error at line 1, column 6: "), std::string::npos);
    EXPECT_EQ(lines[lines.size() - 2].rfind("open.bin:1:6: ", 0), 0u) << verbose.err;

    // Level e: the failure records only; the parse error is still told.
    const ToolRun failures = run({"check", "open.bin", "--log", "e"});
    for (const std::string& line : linesOf(failures.err))
        EXPECT_EQ(line.find("\td\t"), std::string::npos) << line;
    // The leading line break demands that some line precedes the parser's place, so this also
    // shows that a record was printed at level e.
    EXPECT_NE(failures.err.find("\nopen.bin:1:6: "), std::string::npos) << failures.err;
}

}  // namespace
