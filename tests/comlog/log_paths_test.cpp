// Where records go: log file names, the default directory, directory
// creation, the host's name and its settings file.
#include <gtest/gtest.h>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "comlog_test_util.h"
#include "scratch_dir.h"
#include "zorvik/comlog.hpp"

namespace {

using comlog_test::TempDir;

// readlink writes no terminating NUL, so the string is built from the returned length. An error
// gives an empty string.
std::string executablePath() {
    char buffer[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// Points XDG_DATA_HOME into a fresh directory, so default paths resolve below it. The order of the
// members matters: dataHome_ is initialized from home_, so home_ must be declared first, and it is
// destroyed last.
class ComlogPaths : public ::testing::Test {
protected:
    TempDir home_;
    ScopedEnv dataHome_{"XDG_DATA_HOME", (home_.path() + "/share").c_str()};
    std::string defaultDirectory() const { return home_ / "share/Tarsel"; }
};

TEST_F(ComlogPaths, DefaultDirectoryFollowsXdgDataHomeThenHome) {
    char out[1024];
    EXPECT_FALSE(getDefaultOutputPath(nullptr, sizeof out));
    // A buffer of 1023 bytes is refused however short the path is; 1024 is the least size accepted
    // here.
    EXPECT_FALSE(getDefaultOutputPath(out, 1023));
    ASSERT_TRUE(getDefaultOutputPath(out, sizeof out));
    EXPECT_EQ(out, defaultDirectory());
    {
        // A relative XDG_DATA_HOME is passed over as if it were unset, and the directory is then
        // derived from HOME.
        ScopedEnv relative("XDG_DATA_HOME", "relative/share");
        ScopedEnv home("HOME", home_.path().c_str());
        ASSERT_TRUE(getDefaultOutputPath(out, sizeof out));
        EXPECT_EQ(out, home_ / ".local/share/Tarsel");
    }
    {
        ScopedEnv noData("XDG_DATA_HOME", nullptr);
        ScopedEnv noHome("HOME", nullptr);
        EXPECT_FALSE(getDefaultOutputPath(out, sizeof out));
    }
}

TEST_F(ComlogPaths, FullPathOfANameOrAPath) {
    char out[260];
    ASSERT_TRUE(get_fullpath(out, sizeof out, "other.log"));
    EXPECT_EQ(out, defaultDirectory() + "/other.log");
    EXPECT_TRUE(comlog_test::exists(defaultDirectory()));  // made on the way

    // A path is used unchanged, and its directory is not created.
    const std::string path = home_ / "x/y.log";
    ASSERT_TRUE(get_fullpath(out, sizeof out, path.c_str()));
    EXPECT_EQ(out, path);
    EXPECT_FALSE(comlog_test::exists(home_ / "x"));

    // The slash and 258 letters make 259 characters, which with the NUL exactly fill the 260 bytes
    // of out. One more letter must fail, not be cut off.
    const std::string longest = "/" + std::string(258, 'p');
    EXPECT_TRUE(get_fullpath(out, sizeof out, longest.c_str()));
    EXPECT_FALSE(get_fullpath(out, sizeof out, (longest + "p").c_str()));
    EXPECT_FALSE(get_fullpath(out, sizeof out, std::string(300, 'n').c_str()));
    // The byte 0xFF cannot occur in UTF-8, so this name is refused for its encoding, not for its
    // length.
    EXPECT_FALSE(get_fullpath(out, sizeof out, "bad\xFF.log"));
    EXPECT_FALSE(get_fullpath(out, sizeof out, nullptr));
    EXPECT_FALSE(get_fullpath(nullptr, sizeof out, "a.log"));
}

TEST_F(ComlogPaths, FullPathFailsWhenTheDefaultDirectoryCannotBeMade) {
    // With a regular file at "share", the directory "share/Tarsel" cannot be created, and the
    // failure must reach the caller of get_fullpath.
    comlog_test::writeFile(home_ / "share", "a file where the directory should be");
    char out[260];
    EXPECT_FALSE(get_fullpath(out, sizeof out, "other.log"));
}

TEST_F(ComlogPaths, CreateDirectory) {
    EXPECT_FALSE(createDirectory(nullptr));
    // A directory that exists already counts as success, and missing parents are created along the
    // way. A regular file at the path, or in the middle of it, is a failure.
    EXPECT_TRUE(createDirectory(home_.path().c_str()));
    const std::string nested = home_ / "a/b/c";
    EXPECT_TRUE(createDirectory(nested.c_str()));
    struct stat info;
    ASSERT_EQ(stat(nested.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    comlog_test::writeFile(home_ / "file", "");
    EXPECT_FALSE(createDirectory((home_ / "file").c_str()));
    EXPECT_FALSE(createDirectory((home_ / "file/below").c_str()));
}

TEST_F(ComlogPaths, HostNameIsTheExecutablesName) {
    const std::string exe = executablePath();
    const std::string name = exe.substr(exe.rfind('/') + 1);
    char out[1024];
    ASSERT_TRUE(getModuleFileName(nullptr, out, sizeof out, true));
    EXPECT_EQ(out, name);  // test programs carry no extension
    // The worst case of three bytes per UTF-16 unit plus one must stay below the size.
    const size_t tightest = 3 * name.size() + 2;
    // For a name of ten characters the worst case is 31 bytes, so a size of 32 passes and 31
    // fails, although the name and its NUL need only 11.
    EXPECT_TRUE(getModuleFileName(nullptr, out, tightest, false));
    EXPECT_FALSE(getModuleFileName(nullptr, out, tightest - 1, false));
    EXPECT_FALSE(getModuleFileName(nullptr, nullptr, sizeof out, false));
}

TEST_F(ComlogPaths, SettingsFileLiesBesideTheExecutable) {
    const std::string exe = executablePath();
    char out[1024];
    ASSERT_TRUE(createFilePathFromModulePath("plinth.plist", out, sizeof out));
    EXPECT_EQ(out, exe.substr(0, exe.rfind('/')) + "/plinth.plist");
    // As with the default directory, a size below 1024 is refused even though the path would fit.
    EXPECT_FALSE(createFilePathFromModulePath("plinth.plist", out, 1023));
    EXPECT_FALSE(createFilePathFromModulePath(nullptr, out, sizeof out));
    EXPECT_FALSE(createFilePathFromModulePath("plinth.plist", nullptr, sizeof out));
}

}  // namespace
