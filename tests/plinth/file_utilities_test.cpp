/*
 * Checks path functions that cut a path down to its directory inside the caller's buffer, and
 * queries about files on disk. The path tests run tables of cases: each path is copied into a
 * local buffer, the function edits it, and both the return value and the remaining text are
 * compared. The query tests share a fixture that makes one file of five bytes and one empty file.
 * Null arguments are expected to give false or zero.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "scratch_dir.h"
#include "zorvik/plinth.hpp"

namespace {

// A path as passed in, the text the buffer must hold afterwards, and the return value. For a
// result of false the expected text equals the input.
struct PathCase {
    const char* path;
    const char* expected;
    bool result;
};

TEST(PlinthFileUtilities, PathRemoveFileSpecDropsTheLastComponent) {
    const PathCase cases[] = {
        {"/tmp/scratch.tiff", "/tmp", true},
        {"/tmp/lock/", "/tmp", true},
        {"/tmp", "/", true},
        {"/tmp/", "/", true},
        {"/", "/", false},
        {"scratch", "", true},
        {"", "", false},
        {"a/b", "a", true},
        {"a//b", "a", true},
        {"/tmp/\xC3\xA9t\xC3\xA9", "/tmp", true},
        {"/\xF0\x9F\x98\x80/a", "/\xF0\x9F\x98\x80", true},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        char buffer[64];
        // The functions write into their argument and string literals are read-only, so each case
        // works on a copy.
        std::strcpy(buffer, c.path);
        EXPECT_EQ(PathRemoveFileSpec(buffer), c.result);
        EXPECT_STREQ(buffer, c.expected);
    }
    EXPECT_FALSE(PathRemoveFileSpec(nullptr));
}

// Both functions must refuse the text and leave every byte as it was, which is why the second can
// be run on the same buffer as the first.
TEST(PlinthFileUtilities, TextThatIsNotUtf8IsLeftAlone) {
    const char* const cases[] = {
        "/a/\x80/b",              // stray continuation byte
        "/a/\xC0\xAF/b",          // overlong "/"
        "/a/\xE0\x80\xAF/b",      // overlong in three bytes
        "/a/\xED\xA0\x80/b",      // UTF-16 surrogate
        "/a/\xF4\x90\x80\x80/b",  // beyond U+10FFFF
        "/a/b\xE2\x82",           // cut short by the terminator
        "/a/\xFF/b",
    };
    for (const char* path : cases) {
        SCOPED_TRACE(path);
        char buffer[64];
        std::strcpy(buffer, path);
        EXPECT_FALSE(PathRemoveFileSpec(buffer));
        EXPECT_STREQ(buffer, path);
        EXPECT_FALSE(plinth::extractDirectory(buffer));
        EXPECT_STREQ(buffer, path);
    }
}

// Differs from PathRemoveFileSpec in two cases: a bare name becomes "." rather than an empty
// string, and "/" counts as success.
TEST(PlinthFileUtilities, ExtractDirectoryKeepsTheDirectoryPart) {
    const PathCase cases[] = {
        {"c.txt", ".", true}, {"/a/b/c.txt", "/a/b", true}, {"/", "/", true},
        {"/tmp", "/", true},  {"a/b/", "a", true},          {"x", ".", true},
        {"", "", false},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        char buffer[64];
        std::strcpy(buffer, c.path);
        EXPECT_EQ(plinth::extractDirectory(buffer), c.result);
        EXPECT_STREQ(buffer, c.expected);
    }
    EXPECT_FALSE(plinth::extractDirectory(nullptr));
}

class PlinthFileQueries : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.path().empty());
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test looks at it.
        std::ofstream(scratch_.file("five")) << "12345";
        std::ofstream(scratch_.file("empty"));
    }
    ScratchDir scratch_;
};

// Zero stands for an empty file as well as a missing one, so the size alone can't tell them apart.
TEST_F(PlinthFileQueries, FileSizeIsZeroForWhatCannotBeExamined) {
    EXPECT_EQ(plinth::getFileSize(scratch_.file("five").c_str()), 5u);
    EXPECT_EQ(plinth::getFileSize(scratch_.file("empty").c_str()), 0u);
    EXPECT_EQ(plinth::getFileSize(scratch_.file("missing").c_str()), 0u);
    EXPECT_EQ(plinth::getFileSize(nullptr), 0u);
}

TEST_F(PlinthFileQueries, ExistenceAndDirectoryTests) {
    // The last path goes through a regular file as if it were a directory; the lookup fails and
    // must count as not existing.
    struct {
        std::string path;
        bool exists;
        bool directory;
    } const cases[] = {
        {scratch_.path(), true, true},
        {scratch_.file("five"), true, false},
        {scratch_.file("missing"), false, false},
        {scratch_.file("five/inner"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(plinth::pathExists(c.path.c_str()), c.exists);
        EXPECT_EQ(plinth::directoryExists(c.path.c_str()), c.directory);
    }
    EXPECT_FALSE(plinth::pathExists(nullptr));
    EXPECT_FALSE(plinth::directoryExists(nullptr));
}

}  // namespace
