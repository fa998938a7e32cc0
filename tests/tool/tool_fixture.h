// A scratch directory to run the installed tool in, with small fixtures.
#ifndef ZORVIK_TESTS_TOOL_FIXTURE_H
#define ZORVIK_TESTS_TOOL_FIXTURE_H

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "tool_process.h"

// A container: the XML part ends with the first "</cmd>", nine bytes of
// application data follow (a line break and a NUL among them).
inline const std::string kJob =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<cmd name=\"print\"><copies>2</copies><tray>A4</tray></cmd>" +
    std::string("\x01\n\0payload", 10);
inline const std::string kJobData = std::string("\x01\n\0payload", 10);
// The XML part as the library writes it.
inline const std::string kJobXml =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<cmd name=\"print\">\n"
    "    <copies>2</copies>\n"
    "    <tray>A4</tray>\n"
    "</cmd>";

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_.file(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir_.file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ToolRun run(const std::vector<std::string>& args, const std::string& input = "") {
        return runTool(dir_.path(), args, input);
    }
    std::string path(const std::string& name) const { return dir_.file(name); }

    // A failure: status 1, nothing on standard output, one error line of the
    // form "zorvik: FILE: ..." that begins as given.
    static void expectOneErrorLine(const ToolRun& result, const std::string& begins) {
        EXPECT_EQ(result.status, 1);
        const std::vector<std::string> lines = linesOf(result.err);
        ASSERT_EQ(lines.size(), 1u) << result.err;
        EXPECT_EQ(lines[0].rfind(begins, 0), 0u) << lines[0];
    }

    // The same after a document did not load: the parser's place and reason
    // first, "FILE:LINE:COLUMN: reason" as given (no such line when place is
    // empty), then the error line.
    static void expectParseError(const ToolRun& result, const std::string& place,
                                 const std::string& begins) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        const std::vector<std::string> lines = linesOf(result.err);
        ASSERT_EQ(lines.size(), place.empty() ? 1u : 2u) << result.err;
        if (!place.empty()) {
            EXPECT_EQ(lines[0], place);
        }
        EXPECT_EQ(lines.back().rfind(begins, 0), 0u) << lines.back();
    }

private:
    ScratchDir dir_;
};

#endif
