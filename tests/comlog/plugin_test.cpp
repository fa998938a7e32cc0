// The companion plug-in on its own: record format and escaping, the level
// filter, rotation, failures, and appends from many threads and processes.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <thread>

#include "comlog_test_util.h"
#include "log_capture.h"
#include "zorvik/applogger_info.h"

namespace {

using comlog_test::TempDir;

// What the runtime level callback answers.
struct RuntimeLevel {
    bool set = false;
    std::string text;
} g_runtime;

bool runtimeLevel(char* out, size_t outSize) {
    std::snprintf(out, outSize, "%s", g_runtime.text.c_str());
    return g_runtime.set;
}

class ComlogPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        handle_ = dlopen(COMLOG_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        write_ = reinterpret_cast<zorvik_alWrite_fn>(dlsym(handle_, "alWrite"));
        ASSERT_NE(write_, nullptr);
        std::memset(&record_, 0, sizeof record_);
        setPath(logPath());
        std::strcpy(record_.level, "d");
        record_.maxsize = 26214400;
        record_.rotation = 2;
        g_runtime = RuntimeLevel();
    }
    void TearDown() override {
        if (handle_ != nullptr) dlclose(handle_);
    }

    void setPath(const std::string& path) {
        std::memset(record_.path, 0, sizeof record_.path);
        std::snprintf(record_.path, sizeof record_.path, "%s", path.c_str());
    }
    std::string logPath() const { return dir_ / "logs/test.log"; }
    void log(const char* message, char level = 'e', const char* subComponent = "") {
        write_("src/file.cpp", 42, &record_, "comlib", subComponent, 5, level, message);
    }
    std::vector<LogRecord> records(const std::string& path) const {
        std::vector<LogRecord> parsed;
        for (const std::string& line : comlog_test::readLines(path)) {
            LogRecord record;
            EXPECT_TRUE(parseLogRecord(line, &record)) << line;
            parsed.push_back(record);
        }
        return parsed;
    }
    std::vector<std::string> messages(const std::string& path) const {
        std::vector<std::string> texts;
        for (const LogRecord& record : records(path)) texts.push_back(record.message);
        return texts;
    }

    TempDir dir_;
    void* handle_ = nullptr;
    zorvik_alWrite_fn write_ = nullptr;
    tagAPPLOGGER_INFO_t record_;
};

TEST_F(ComlogPlugin, OneEscapedRecordPerLine) {
    const time_t before = time(nullptr);
    log("tab\tnew\nline back\\slash \x01", 'e', "");
    const time_t after = time(nullptr);
    log("second", 'd', "sub");
    const std::vector<LogRecord> written = records(logPath());  // the directory was made
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].message, "tab\tnew\nline back\\slash \x01");
    EXPECT_EQ(written[0].level, 'e');
    EXPECT_EQ(written[0].code, 5u);
    EXPECT_EQ(written[0].file, "src/file.cpp");
    EXPECT_EQ(written[0].line, 42u);
    EXPECT_EQ(written[0].component, "comlib");
    EXPECT_EQ(written[1].component, "comlib/sub");
    // YYYY-MM-DD HH:MM:SS.mmm
    ASSERT_EQ(written[0].time.size(), 23u);
    EXPECT_EQ(written[0].time[4], '-');
    EXPECT_EQ(written[0].time[10], ' ');
    EXPECT_EQ(written[0].time[19], '.');
    // The local time of the call, to the second.
    std::set<std::string> seconds;
    for (time_t t = before; t <= after; ++t) {
        tm local = {};
        char text[32];
        ASSERT_NE(localtime_r(&t, &local), nullptr);
        ASSERT_GT(std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local), 0u);
        seconds.insert(text);
    }
    EXPECT_EQ(seconds.count(written[0].time.substr(0, 19)), 1u) << written[0].time;
    EXPECT_NE(std::string("0123456789").find(written[0].time[20]), std::string::npos);
    EXPECT_NE(std::string("0123456789").find(written[0].time[22]), std::string::npos);
    const std::string raw = comlog_test::readFile(logPath());
    EXPECT_NE(raw.find("tab\\tnew\\nline back\\\\slash \\x01"), std::string::npos);
}

TEST_F(ComlogPlugin, AppIdAndSeparatorsFromTheRecord) {
    std::strcpy(record_.AppId, "com.example.app");
    log("with app id");
    std::vector<LogRecord> written = records(logPath());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].message, "with app id");
    const std::string line = comlog_test::readLines(logPath())[0];
    EXPECT_EQ(line.substr(24, 16), "com.example.app\t");

    const std::string custom = dir_ / "custom.log";
    setPath(custom);
    record_.AppId[0] = '\0';
    std::strcpy(record_.FieldSep, "||");
    std::strcpy(record_.RecordSep, ";");
    log("a|b;c");
    log("next");
    const std::string content = comlog_test::readFile(custom);
    // Separator bytes inside a field are escaped: two records, each with seven fields.
    EXPECT_NE(content.find("||a\\x7cb\\x3bc;"), std::string::npos) << content;
    size_t records = 0, fields = 0;
    for (char c : content) records += c == ';';
    for (size_t at = content.find("||"); at != std::string::npos; at = content.find("||", at + 2))
        ++fields;
    EXPECT_EQ(records, 2u);
    EXPECT_EQ(fields, 12u);
}

TEST_F(ComlogPlugin, LevelFilter) {
    // dropsAhead: what alDropsLevel answers before any settings record exists;
    // it may say "drop" only where alWrite drops whatever the record holds.
    struct Case {
        const char* configured;
        bool runtimeSet;
        const char* runtime;
        char level;
        bool written;
        bool dropsAhead;
    };
    const Case cases[] = {
        {"e", false, "", 'e', true, false},
        {"e", false, "", 'i', false, false},
        {"e", false, "", 'd', false, false},
        {"i", false, "", 'i', true, false},
        {"i", false, "", 'd', false, false},
        {"d", false, "", 'd', true, false},
        {"D", false, "", 'd', true, false},
        {"debug", false, "", 'd', true, false},
        {"x", false, "", 'i', false, false},  // an unknown configured level counts as e
        {"d", false, "", 'w', true, false},
        {"i", false, "", 'w', false, false},  // unknown record levels count as d
        {"e", true, "d", 'd', true, false},   // the runtime level wins
        {"d", true, "e", 'd', false, true},
        {"d", true, "E", 'i', false, true},
        {"d", true, "i", 'w', false, true},
        {"d", true, "e", 'e', true, false},
        {"i", true, "", 'd', false, false},  // an empty runtime level leaves the configured one
        {"e", true, "zz", 'd', false, false},
        {"d", false, "e", 'd', true, false},  // callback said no
    };
    const auto dropsLevel =
        reinterpret_cast<zorvik_alDropsLevel_fn>(dlsym(handle_, "alDropsLevel"));
    ASSERT_NE(dropsLevel, nullptr);
    record_.pfnGetRuntimeLogLevel = runtimeLevel;
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = dir_ / ("level" + std::to_string(index++) + ".log");
        setPath(path);
        std::strcpy(record_.level, c.configured);
        g_runtime.set = c.runtimeSet;
        g_runtime.text = c.runtime;
        EXPECT_EQ(dropsLevel(c.level, runtimeLevel) != 0, c.dropsAhead)
            << c.configured << " " << c.runtime << " " << c.level;
        log("m", c.level);
        EXPECT_EQ(comlog_test::exists(path), c.written)
            << c.configured << " " << c.runtime << " " << c.level;
    }
    // Without a callback only the record could tell.
    EXPECT_EQ(dropsLevel('d', nullptr), 0);
}

TEST_F(ComlogPlugin, RotatesBeforeTheFileWouldPassMaxsize) {
    record_.maxsize = 300;
    record_.rotation = 2;
    std::vector<std::string> sent;
    for (int i = 0; i < 40; ++i) {
        sent.push_back("record number " + std::to_string(i));
        log(sent.back().c_str());
    }
    const std::string base = logPath();
    for (const std::string& path : {base, base + ".1", base + ".2"}) {
        ASSERT_TRUE(comlog_test::exists(path)) << path;
        EXPECT_LE(comlog_test::readFile(path).size(), 300u) << path;
    }
    EXPECT_FALSE(comlog_test::exists(base + ".3"));
    // Oldest to newest: .2, .1, then the file itself, ending with the last record.
    std::vector<std::string> kept = messages(base + ".2");
    for (const std::string& path : {base + ".1", base}) {
        const std::vector<std::string> more = messages(path);
        kept.insert(kept.end(), more.begin(), more.end());
    }
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(std::equal(kept.rbegin(), kept.rend(), sent.rbegin()));
}

TEST_F(ComlogPlugin, RotationEdgeValues) {
    struct Case {
        int rotation;
        unsigned long long maxsize;
        int records;
        int olderFiles;
    };
    const Case cases[] = {
        {0, 200, 20, 0},  // no older file is kept
        {-3, 200, 20, 0},
        {INT_MAX, 200, 20, -1},  // every rotation kept, and cheap
        {2, 0, 200, 0},          // no limit
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = dir_ / ("rot" + std::to_string(index++) + ".log");
        setPath(path);
        record_.rotation = c.rotation;
        record_.maxsize = c.maxsize;
        for (int i = 0; i < c.records; ++i) log("a record of some length to fill the file");
        if (c.olderFiles == 0) {
            EXPECT_FALSE(comlog_test::exists(path + ".1")) << c.rotation;
        } else {
            EXPECT_TRUE(comlog_test::exists(path + ".3")) << c.rotation;
        }
        if (c.maxsize > 0) {
            EXPECT_LE(comlog_test::readFile(path).size(), c.maxsize);
        }
    }
}

TEST_F(ComlogPlugin, RecordLargerThanMaxsizeStandsAlone) {
    record_.maxsize = 100;
    log("short");
    const std::string big(500, 'x');
    log(big.c_str());
    EXPECT_EQ(messages(logPath()), std::vector<std::string>{big});
    EXPECT_EQ(messages(logPath() + ".1"), std::vector<std::string>{"short"});
}

TEST_F(ComlogPlugin, UnusablePathsDropTheRecord) {
    comlog_test::writeFile(dir_ / "file", "");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    const std::string paths[] = {dir_ / "file/below.log", dir_.path(), dir_ / "fifo", ""};
    for (const std::string& path : paths) {
        setPath(path);
        const auto start = std::chrono::steady_clock::now();
        log("dropped");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << path;
    }
    EXPECT_EQ(comlog_test::readFile(dir_ / "file"), "");
    // A path that fills its whole array without a terminator is not read past.
    std::memset(record_.path, 'p', sizeof record_.path);
    log("dropped");
    write_("f", 1, nullptr, "comlib", "", 0, 'e', "no record");
    write_("f", 1, &record_, "comlib", "", 0, 'e', nullptr);
}

TEST_F(ComlogPlugin, NewFilesAndDirectoriesAreTheUsersAlone) {
    // The umask narrows further, never widens: 0 must not make them public.
    const mode_t umasks[] = {0, 022, 027, 077};
    int index = 0;
    for (const mode_t mask : umasks) {
        const std::string top = dir_ / ("u" + std::to_string(index++));
        setPath(top + "/a/b/new.log");
        const mode_t saved = umask(mask);
        log("private");
        umask(saved);
        for (const std::string& directory : {top, top + "/a", top + "/a/b"}) {
            struct stat info;
            ASSERT_EQ(stat(directory.c_str(), &info), 0) << directory;
            EXPECT_EQ(info.st_mode & 07777, 0700 & ~mask) << directory << " umask " << mask;
        }
        struct stat info;
        ASSERT_EQ(stat((top + "/a/b/new.log").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600 & ~mask) << "umask " << mask;
        EXPECT_EQ(messages(top + "/a/b/new.log"), std::vector<std::string>{"private"});
    }
}

// A link planted at the log path would make the host append to any file it may write.
TEST_F(ComlogPlugin, SymbolicLinksAtThePathAreNotFollowed) {
    const std::string victim = dir_ / "victim";
    comlog_test::writeFile(victim, "precious\n");
    const std::string linked = dir_ / "linked.log";
    const std::string dangling = dir_ / "dangling.log";
    ASSERT_EQ(symlink(victim.c_str(), linked.c_str()), 0);
    ASSERT_EQ(symlink((dir_ / "created-through-link").c_str(), dangling.c_str()), 0);
    for (const std::string& path : {linked, dangling}) {
        setPath(path);
        log("redirected");
    }
    EXPECT_EQ(comlog_test::readFile(victim), "precious\n");
    EXPECT_FALSE(comlog_test::exists(dir_ / "created-through-link"));
    // A directory on the way may be a link: only the file itself is checked.
    ASSERT_EQ(mkdir((dir_ / "real").c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir_ / "real").c_str(), (dir_ / "via").c_str()), 0);
    setPath(dir_ / "via/through.log");
    log("through a linked directory");
    EXPECT_EQ(messages(dir_ / "real/through.log"),
              std::vector<std::string>{"through a linked directory"});
}

// The plug-in keeps the log file open between records; whatever happens to
// the file in between, the next record goes where a fresh open would put it.
TEST_F(ComlogPlugin, TheNextRecordFollowsThePathNotTheFileKeptOpen) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> change;
        std::vector<std::string> atPath;  // messages at the path afterwards
        std::vector<std::string> moved;   // messages in path.old afterwards
    };
    const auto sameSizeAndTimes = [](const std::string& path) {
        struct stat before;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        ASSERT_EQ(rename(path.c_str(), (path + ".old").c_str()), 0);
        comlog_test::writeFile(path, comlog_test::readFile(path + ".old"));
        ASSERT_EQ(chmod(path.c_str(), before.st_mode & 07777), 0);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const Case cases[] = {
        {"renamed away, as another process rotates",
         [](const std::string& path) {
             ASSERT_EQ(rename(path.c_str(), (path + ".old").c_str()), 0);
         },
         {"second"},
         {"first"}},
        {"removed",
         [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); },
         {"second"},
         {}},
        {"replaced by a copy of the same size and times",
         sameSizeAndTimes,
         {"first", "second"},
         {"first"}},
        {"replaced by a link",
         [](const std::string& path) {
             ASSERT_EQ(rename(path.c_str(), (path + ".old").c_str()), 0);
             ASSERT_EQ(symlink((path + ".old").c_str(), path.c_str()), 0);
         },
         {"first"},  // read through the link: the record did not land there
         {"first"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = dir_ / ("kept" + std::to_string(index++) + ".log");
        setPath(path);
        log("first");
        c.change(path);
        log("second");
        EXPECT_EQ(messages(path), c.atPath) << c.what;
        EXPECT_EQ(messages(path + ".old"), c.moved) << c.what;
    }
}

// A host may close descriptors it does not own; the number may then name a
// file of its own, which must never receive a record.
TEST_F(ComlogPlugin, ADescriptorClosedByTheHostIsNotWrittenThrough) {
    log("first");
    int kept = -1;
    for (int fd = 0; fd < 1024 && kept < 0; ++fd) {
        char link[64], target[PATH_MAX] = {};
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        if (readlink(link, target, sizeof target - 1) > 0 && logPath() == target) kept = fd;
    }
    ASSERT_GE(kept, 0) << "the plug-in keeps no descriptor of the log";
    const std::string hostFile = dir_ / "host.dat";
    comlog_test::writeFile(hostFile, "host data\n");
    const int host = open(hostFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(host, 0);
    ASSERT_EQ(dup2(host, kept), kept);  // closes the plug-in's descriptor, reuses its number
    close(host);
    log("second");
    EXPECT_EQ(comlog_test::readFile(hostFile), "host data\n");
    EXPECT_EQ(messages(logPath()), (std::vector<std::string>{"first", "second"}));
    // Nor is the host's descriptor closed for it.
    EXPECT_EQ(write(kept, "more\n", 5), 5);
    EXPECT_EQ(comlog_test::readFile(hostFile), "host data\nmore\n");
    close(kept);
}

TEST_F(ComlogPlugin, AFileOfAnotherUserIsNotWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "needs to give a file away (root)";
    const std::string foreign = dir_ / "foreign.log";
    comlog_test::writeFile(foreign, "theirs\n");
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(foreign.c_str(), 0666), 0);
    setPath(foreign);
    log("must not land");
    EXPECT_EQ(comlog_test::readFile(foreign), "theirs\n");
    // Nor one given away after a record was written to it.
    const std::string given = dir_ / "given.log";
    setPath(given);
    log("mine");
    ASSERT_EQ(chown(given.c_str(), 65534, 65534), 0);
    log("must not land either");
    EXPECT_EQ(messages(given), std::vector<std::string>{"mine"});
}

// Anyone who can open the log may take a lock on it: that may hold up a
// rotation for a bounded time, never a record.
TEST_F(ComlogPlugin, ALockedFileNeitherStallsNorLosesRecords) {
    record_.maxsize = 400;  // every few records want a rotation
    log("before the lock");
    const int reader = open(logPath().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(flock(reader, LOCK_EX), 0);
    const int kThreads = 4, kRecords = 25;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kRecords; ++i) {
                log(("t" + std::to_string(t) + " r" + std::to_string(i)).c_str());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Each call used to wait two seconds and drop its record; now the rotation
    // waits a few milliseconds now and then. The bound only catches a stall.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    std::set<std::string> arrived;
    for (const std::string& message : messages(logPath())) arrived.insert(message);
    EXPECT_EQ(arrived.size(), static_cast<size_t>(kThreads * kRecords + 1));
    EXPECT_FALSE(comlog_test::exists(logPath() + ".1"));

    // Once the lock is gone, and the rotation's rest after the wait is over, it rotates again.
    flock(reader, LOCK_UN);
    close(reader);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    log("after the lock");
    EXPECT_TRUE(comlog_test::exists(logPath() + ".1"));
    EXPECT_EQ(messages(logPath()), std::vector<std::string>{"after the lock"});
}

TEST_F(ComlogPlugin, FullDiskLeavesOnlyWholeRecords) {
    log("first record fits");
    const size_t before = comlog_test::readFile(logPath()).size();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file-size limit makes the next write stop half-way, as a full disk does.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{static_cast<rlim_t>(before + 20), static_cast<rlim_t>(before + 20)};
        setrlimit(RLIMIT_FSIZE, &limit);
        log("this second record does not fit into the space that is left");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(messages(logPath()), std::vector<std::string>{"first record fits"});
    log("third");
    EXPECT_EQ(messages(logPath()), (std::vector<std::string>{"first record fits", "third"}));
}

// Records from threads and processes never interleave, also while rotating.
TEST_F(ComlogPlugin, ThreadsAndProcessesNeverInterleave) {
    record_.maxsize = 16384;
    record_.rotation = 100000;
    const int kProcesses = 4, kThreads = 4, kRecords = 150;
    // The children inherit the descriptor the parent keeps open.
    log("parent before the children");
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([this, p, t] {
                    for (int i = 0; i < kRecords; ++i) {
                        const std::string message = "p" + std::to_string(p) + " t" +
                                                    std::to_string(t) + " r" + std::to_string(i) +
                                                    " " + std::string(40, 'z');
                        log(message.c_str());
                    }
                });
            }
            for (std::thread& thread : threads) thread.join();
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> seen;
    size_t total = 0;
    std::vector<std::string> files{logPath()};
    for (int i = 1; comlog_test::exists(logPath() + "." + std::to_string(i)); ++i) {
        files.push_back(logPath() + "." + std::to_string(i));
    }
    EXPECT_GT(files.size(), 2u);  // it did rotate
    for (const std::string& file : files) {
        for (const std::string& message : messages(file)) {
            seen.insert(message);
            ++total;
        }
    }
    EXPECT_EQ(total, static_cast<size_t>(kProcesses * kThreads * kRecords + 1));
    EXPECT_EQ(seen.size(), total);
}

}  // namespace
