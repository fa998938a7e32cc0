// Whole-file reads and atomic replacement: after a failed write the old
// file is as it was and nothing is left beside it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_dir.h"
#include "plinth/os_depend.h"

namespace {

// googletest builds a new fixture object for each test, so no files or paths pass from one test to
// the next through these members.
class PlinthAtomicFile : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. With an empty directory name, target_
    // would be "/doc.xml" in the root directory.
    void SetUp() override { ASSERT_FALSE(directory_.empty()); }

    // Names come in readdir order, which is unspecified, so tests that expect several names
    // compare sets or counts. Dot files are listed too, which lets a hidden leftover show. A
    // directory that cannot be opened gives an empty list.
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

    // A missing file gives the same empty string as an empty one. Symbolic links are followed.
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
    // Members are built in the order of declaration, so scratch_ must stay above directory_ and
    // directory_ above target_.
    const std::string directory_ = scratch_.path();
    const std::string target_ = directory_ + "/doc.xml";
};

TEST_F(PlinthAtomicFile, NewFileGetsTheUmaskMode) {
    // The umask belongs to the whole process, so it is changed just around the write.
    const mode_t previous = umask(027);
    ASSERT_TRUE(write(target_, "<cmd/>"));
    umask(previous);
    EXPECT_EQ(contents(target_), "<cmd/>");
    struct stat status;
    ASSERT_EQ(stat(target_.c_str(), &status), 0);
    // A plain 0666 less 027 is 0640. The mask 07777 drops the file type bits but keeps the setuid,
    // setgid and sticky bits in the comparison.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"doc.xml"});
}

TEST_F(PlinthAtomicFile, ReplacedFileKeepsItsMode) {
    ASSERT_TRUE(write(target_, "old"));
    // With a common umask such as 022 a new file would get 0644, so 0604 after the second write
    // can only have been carried over from the old file.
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
    // Going over the limit raises SIGXFSZ, which kills the process by default. Once it is ignored,
    // the write call fails with an error that the code under test can handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit previous = limit;
    // Only the soft limit is lowered, so the process may raise it again without privileges. The
    // first 64 of the 4096 bytes still fit, which makes the failure come after some data has been
    // written.
    limit.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool written = write(target_, std::string(4096, 'x'));
    // Restored before the checks, because the limit would also cut off test output that goes to a
    // file.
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
    // rmdir removes only an empty directory, so this also shows that the failed write left nothing
    // inside it.
    EXPECT_EQ(rmdir(target_.c_str()), 0);
}

TEST_F(PlinthAtomicFile, WholeReads) {
    std::string large;
    // The text comes to 538890 bytes: 6 fixed characters on each of 50000 lines plus 238890
    // digits. A read that stops after one small buffer would be noticed.
    for (int i = 0; i < 50000; ++i) large += "line " + std::to_string(i) + "\n";
    ASSERT_TRUE(write(target_, large));
    std::string read;
    // The second argument is the largest size accepted. A file of exactly that size is read, and
    // one that is a single byte over is refused rather than cut short.
    ASSERT_TRUE(plinth::os::readRegularFile(target_.c_str(), large.size(), read));
    EXPECT_EQ(read, large);
    EXPECT_FALSE(plinth::os::readRegularFile(target_.c_str(), large.size() - 1, read));
    // SIZE_MAX rules out the size limit as the cause, which leaves the missing file.
    EXPECT_FALSE(plinth::os::readRegularFile((directory_ + "/missing").c_str(), SIZE_MAX, read));
}

// Opens every file that appears in a directory, as another user watching it
// would, and records the permission bits each had when it was opened.
class DirectoryWatcher {
public:
    explicit DirectoryWatcher(const std::string& directory) : directory_(directory) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The watch is added before the constructor returns, so the kernel queues events for files
        // made from then on, even if the thread has not run yet. IN_MOVED_TO reports a file
        // renamed into place, which IN_CREATE does not.
        if (fd_ >= 0) inotify_add_watch(fd_, directory.c_str(), IN_CREATE | IN_MOVED_TO);
        thread_ = std::thread([this] { run(); });
    }
    // The thread must be joined before the descriptor is closed, or it could poll a number that
    // has been reused. The join may take up to one poll time-out, 50 ms.
    ~DirectoryWatcher() {
        stop_ = true;
        thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool ready() const { return fd_ >= 0; }
    // Gives a copy made under the mutex, since the thread may still be appending.
    std::vector<mode_t> modes() {
        std::lock_guard<std::mutex> guard(mutex_);
        return modes_;
    }

private:
    void run() {
        // The kernel writes inotify_event records into this buffer, and the alignment is what
        // permits the cast below.
        alignas(inotify_event) char buffer[8192];
        while (!stop_) {
            // The 50 ms time-out bounds how long a set stop_ goes unnoticed. A descriptor of -1 is
            // ignored by poll, so the loop then just times out until it is stopped.
            pollfd ready = {fd_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) continue;
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            // A failed read gives -1, and the loop body does not run.
            for (ssize_t at = 0; at < got;) {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) look(directory_ + "/" + event->name);
                // len counts the name with its null padding, so the step has to use it and not the
                // length of the string.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    void look(const std::string& path) {
        // The temporary name may be gone already when its event is handled; such a file is passed
        // over. O_NONBLOCK keeps a FIFO from blocking the thread.
        const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (file < 0) return;
        struct stat info;
        // fstat asks about the opened file itself, so a rename in the meantime cannot swap in
        // another file's mode.
        if (fstat(file, &info) == 0) {
            std::lock_guard<std::mutex> guard(mutex_);
            modes_.push_back(info.st_mode & 07777);
        }
        close(file);
    }

    std::string directory_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<mode_t> modes_;
    std::thread thread_;
};

// The mode is set when the file is made: a watcher that opens the new file at
// once (and could read it later through that descriptor) never finds it
// readable by more than the target.
TEST_F(PlinthAtomicFile, NewFilesNeverGrantMoreThanTheTarget) {
    ASSERT_TRUE(write(target_, "secret"));
    ASSERT_EQ(chmod(target_.c_str(), 0600), 0);
    // Under this umask a file created with the plain 0666 would come out as 0644, and the watcher
    // would see the extra read bits.
    const mode_t previous = umask(022);
    size_t seen = 0;
    {
        DirectoryWatcher watcher(directory_);
        ASSERT_TRUE(watcher.ready());
        // A temporary file exists only briefly, so many saves are needed for the watcher to open
        // some in time.
        for (int i = 0; i < 2000; ++i) ASSERT_TRUE(write(target_, "secret " + std::to_string(i)));
        // Leaves the watcher time to work through events that are still queued.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (mode_t mode : watcher.modes()) {
            // Keeps the bits beyond the owner's read and write: 0600 gives 0, while 0644 gives 044
            // and fails.
            EXPECT_EQ(mode & ~0600u, 0u) << std::oct << mode;
            ++seen;
        }
    }
    umask(previous);
    EXPECT_GT(seen, 0u);  // the watcher did see the saves
    struct stat status;
    ASSERT_EQ(stat(target_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(entries(), std::vector<std::string>{"doc.xml"});
}

TEST_F(PlinthAtomicFile, OwnerGroupAndSpecialBitsAreKept) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another owner";
    ASSERT_TRUE(write(target_, "old"));
    ASSERT_EQ(chown(target_.c_str(), 4321, 4322), 0);
    // The mode is set after the owner because chown may clear the setuid and setgid bits.
    ASSERT_EQ(chmod(target_.c_str(), 02640), 0);
    ASSERT_TRUE(write(target_, "new"));
    struct stat status;
    ASSERT_EQ(stat(target_.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
    EXPECT_EQ(status.st_mode & 07777, 02640u);
    EXPECT_EQ(contents(target_), "new");
}

// Saving through a link writes the file it names, relative to the link's own
// directory, and the link stays a link; a dangling link makes its file.
TEST_F(PlinthAtomicFile, SymbolicLinksStayAndTheirFilesAreWritten) {
    ASSERT_EQ(mkdir((directory_ + "/real").c_str(), 0700), 0);
    const std::string real = directory_ + "/real/doc.xml";
    ASSERT_TRUE(write(real, "old"));
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink("real/doc.xml", (directory_ + "/link.xml").c_str()), 0);
    ASSERT_EQ(symlink(real.c_str(), (directory_ + "/real/absolute.xml").c_str()), 0);
    // This takes two hops, each resolved from the directory of its own link: real/chain.xml leads
    // up to link.xml, which leads to real/doc.xml.
    ASSERT_EQ(symlink("../link.xml", (directory_ + "/real/chain.xml").c_str()), 0);
    ASSERT_EQ(symlink("real/new.xml", (directory_ + "/dangling.xml").c_str()), 0);
    // The link names itself, so following it never reaches a file.
    ASSERT_EQ(symlink("loop.xml", (directory_ + "/loop.xml").c_str()), 0);

    for (const char* link : {"link.xml", "real/absolute.xml", "real/chain.xml"}) {
        SCOPED_TRACE(link);
        const std::string path = directory_ + "/" + link;
        ASSERT_TRUE(write(path, std::string("via ") + link));
        struct stat info;
        // lstat looks at the link and not at its file. A save that renamed its new file over the
        // link would leave a regular file here.
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        // The text differs for each link, so the result of the round before cannot pass for this
        // one.
        EXPECT_EQ(contents(real), std::string("via ") + link);
        ASSERT_EQ(stat(real.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
    ASSERT_TRUE(write(directory_ + "/dangling.xml", "made"));
    EXPECT_EQ(contents(directory_ + "/real/new.xml"), "made");
    EXPECT_FALSE(write(directory_ + "/loop.xml", "never"));

    // entries() lists just the top directory, so real stands for all that is in it.
    const std::set<std::string> expected = {"real", "link.xml", "dangling.xml", "loop.xml"};
    const std::vector<std::string> names = entries();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
}

TEST_F(PlinthAtomicFile, LongestFileNameSaves) {
    // 255 bytes is the usual limit for one file name on Linux. A temporary name made by adding to
    // the target's name would be too long.
    const std::string name(255, 'n');
    ASSERT_TRUE(write(directory_ + "/" + name, "x"));
    EXPECT_EQ(entries(), std::vector<std::string>{name});
}

// Concurrent saves of one target: none takes the other's temporary file for
// a leftover.
TEST_F(PlinthAtomicFile, ConcurrentSavesOfOneTargetAllSucceed) {
    std::atomic<int> failed{0};
    std::vector<std::thread> savers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. The other
        // variables outlive the threads, which are joined below.
        savers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (!write(target_, std::string(1000, static_cast<char>('a' + t)))) ++failed;
            }
        });
    }
    for (std::thread& saver : savers) saver.join();
    EXPECT_EQ(failed.load(), 0);
    // Which save came last is not known, but each one writes 1000 bytes.
    EXPECT_EQ(contents(target_).size(), 1000u);
    EXPECT_EQ(entries(), std::vector<std::string>{"doc.xml"});
}

class PlinthKilledSave : public PlinthAtomicFile {
protected:
    // A child saves target over and over and is killed with SIGKILL while a
    // temporary file of it stands in the directory; true once one is left.
    bool leaveTemporaryOf(const std::string& name) {
        const std::string target = directory_ + "/" + name;
        // At 16 MiB one write lasts long enough for the parent, which looks every millisecond, to
        // catch the temporary file.
        const std::string big(16 << 20, 'x');
        for (int attempt = 0; attempt < 20; ++attempt) {
            const size_t before = entries().size();
            const pid_t child = fork();
            if (child == 0) {
                // The child must not return into googletest, so it loops until it is killed.
                for (;;) write(target, big);
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // With the target already in place, one more entry is the temporary file: from doc.xml
            // and other.xml the count must go from 2 to 3.
            while (entries().size() <= before + (exists(target) ? 0 : 1) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            kill(child, SIGKILL);
            // After this the child can no longer rename or remove anything, so the count below is
            // final.
            waitpid(child, nullptr, 0);
            // Counted again because the save may have finished between the last look and the
            // signal. Another attempt follows then.
            if (entries().size() > before + 1 || (exists(target) && entries().size() > before)) {
                return true;
            }
        }
        return false;
    }
    static bool exists(const std::string& path) {
        struct stat info;
        return lstat(path.c_str(), &info) == 0;
    }
};

TEST_F(PlinthKilledSave, NextSaveOfTheTargetRemovesItsLeftover) {
    ASSERT_TRUE(write(target_, "first"));
    ASSERT_TRUE(write(directory_ + "/other.xml", "first"));
    ASSERT_TRUE(leaveTemporaryOf("other.xml"));
    ASSERT_TRUE(leaveTemporaryOf("doc.xml"));
    // Two targets and one leftover for each.
    ASSERT_EQ(entries().size(), 4u);

    ASSERT_TRUE(write(target_, "after"));
    EXPECT_EQ(entries().size(), 3u);  // the other target's leftover is not ours to remove
    ASSERT_TRUE(write(directory_ + "/other.xml", "after"));
    const std::vector<std::string> names = entries();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"doc.xml", "other.xml"}));
    EXPECT_EQ(contents(target_), "after");
}

}  // namespace
