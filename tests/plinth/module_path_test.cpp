/*
 * Exercises the functions that turn a bare file name into an absolute path beside the loaded
 * library. createFilePathFromModulePath is checked first, and getLibPath has to give the same text
 * and refuse the same kinds of input. The tests cover the directory found, the exact size limit
 * and the arguments that are refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "zorvik/plinth.hpp"

namespace {

std::string directoryOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

TEST(PlinthModulePath, FileBesideTheModuleIsInItsDirectory) {
    char out[1024];
    ASSERT_TRUE(plinth::createFilePathFromModulePath("tovkelLogger.plugin", out, sizeof out));
    const std::string path = out;
    EXPECT_EQ(std::filesystem::path(path).filename(), "tovkelLogger.plugin");
    // Compares the identity of the directories, so a symbolic link or another spelling of the path
    // still matches.
    EXPECT_TRUE(std::filesystem::equivalent(directoryOf(path), ZORVIK_LIB_DIR)) << path;
    EXPECT_EQ(path[0], '/');

    char forwarded[1024];
    ASSERT_TRUE(plinth::getLibPath("tovkelLogger.plugin", forwarded, sizeof forwarded));
    EXPECT_EQ(std::string(forwarded), path);
}

TEST(PlinthModulePath, ResultMustFitA1024ByteOrLargerBuffer) {
    char probe[1024];
    ASSERT_TRUE(plinth::createFilePathFromModulePath("x", probe, sizeof probe));
    const size_t prefix = std::string(probe).size() - 1;  // the directory and its "/"

    std::vector<char> out(2048);
    // If the prefix has 20 characters, 1003 letters make a path of 1023, which fills 1024 bytes
    // with its terminator. One letter more fits only when the full 2048 bytes are offered.
    const std::string fits(1023 - prefix, 'n');
    EXPECT_TRUE(plinth::createFilePathFromModulePath(fits.c_str(), out.data(), 1024));
    EXPECT_EQ(std::string(out.data()).size(), 1023u);
    const std::string tooLong(1024 - prefix, 'n');
    EXPECT_FALSE(plinth::createFilePathFromModulePath(tooLong.c_str(), out.data(), 1024));
    EXPECT_TRUE(plinth::createFilePathFromModulePath(tooLong.c_str(), out.data(), out.size()));

    // A size below 1024 is refused outright, however short the path.
    EXPECT_FALSE(plinth::createFilePathFromModulePath("x", out.data(), 1023));
    EXPECT_FALSE(plinth::getLibPath("x", out.data(), 1023));
}

TEST(PlinthModulePath, BadNamesAndBuffersAreRefused) {
    char out[1024];
    EXPECT_FALSE(plinth::createFilePathFromModulePath(nullptr, out, sizeof out));
    EXPECT_FALSE(plinth::createFilePathFromModulePath("x", nullptr, sizeof out));
    EXPECT_FALSE(plinth::createFilePathFromModulePath("bad-\xFF", out, sizeof out));
    EXPECT_FALSE(plinth::getLibPath(nullptr, out, sizeof out));
}

}  // namespace
