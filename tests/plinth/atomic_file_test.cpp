// Whole-file reads and atomic replacement: after a failed write the old
// file is as it was and nothing is left beside it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "zv_plinth/os_depend.h"

namespace {

using plinth::os::ReadKinds;

class PlinthAtomicFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(directory_.empty()); }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(directory_.c_str())) {
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(dir);
        }
        return names;
    }

    static std::string contents(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static bool write(const std::string& path, const std::string& text) {
        return plinth::os::writeFileAtomically(path.c_str(), text.data(), text.size());
    }

    ScratchDir scratch_;
    const std::string directory_ = scratch_.path();
    const std::string target_ = directory_ + "/doc.xml";
};

TEST_F(PlinthAtomicFile, NewFileGetsTheUmaskMode) {
    const mode_t previous = umask(027);
    ASSERT_TRUE(write(target_, "<cmd/>"));
    umask(previous);
    EXPECT_EQ(contents(target_), "<cmd/>");
    struct stat status;
    ASSERT_EQ(stat(target_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"doc.xml"});
}

TEST_F(PlinthAtomicFile, ReplacedFileKeepsItsMode) {
    ASSERT_TRUE(write(target_, "old"));
    ASSERT_EQ(chmod(target_.c_str(), 0604), 0);
    ASSERT_TRUE(write(target_, "new and longer"));
    EXPECT_EQ(contents(target_), "new and longer");
    struct stat status;
    ASSERT_EQ(stat(target_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    EXPECT_EQ(entries(), std::vector<std::string>{"doc.xml"});
}

// The write of the new text fails (the file size limit stops it half way):
// the old file stays whole.
TEST_F(PlinthAtomicFile, FailedWriteLeavesTheOldFile) {
    ASSERT_TRUE(write(target_, "old text"));
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit previous = limit;
    limit.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool written = write(target_, std::string(4096, 'x'));
    setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(contents(target_), "old text");
    EXPECT_EQ(entries(), std::vector<std::string>{"doc.xml"});
}

TEST_F(PlinthAtomicFile, UnwritableTargets) {
    EXPECT_FALSE(write(directory_ + "/missing/doc.xml", "x"));
    ASSERT_EQ(mkdir(target_.c_str(), 0700), 0);  // a directory in the way
    EXPECT_FALSE(write(target_, "x"));
    EXPECT_EQ(entries(), std::vector<std::string>{"doc.xml"});
    EXPECT_EQ(rmdir(target_.c_str()), 0);
}

TEST_F(PlinthAtomicFile, WholeReads) {
    std::string large;
    for (int i = 0; i < 50000; ++i) large += "line " + std::to_string(i) + "\n";
    ASSERT_TRUE(write(target_, large));
    std::string read;
    ASSERT_TRUE(plinth::os::readWholeFile(target_.c_str(), read, ReadKinds::kAnyKind));
    EXPECT_EQ(read, large);
    EXPECT_FALSE(
        plinth::os::readWholeFile((directory_ + "/missing").c_str(), read, ReadKinds::kAnyKind));
}

}  // namespace
