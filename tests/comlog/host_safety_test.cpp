// What a host cannot be made to do by the directory it runs in or by the
// environment its invoker gives it: the plug-in comes only from beside the
// module as it was loaded, and a privileged host reads no environment.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "comlog_test_util.h"

namespace {

using comlog_test::TempDir;

extern "C" char** environ;

// Starts program with extra environment entries ("NAME=value"); its process id.
pid_t spawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    return child;
}

class ComlogHostSafety : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* sub : {"lib", "app"}) {
            ASSERT_EQ(mkdir((dir_ / sub).c_str(), 0755), 0);
        }
        comlog_test::copyFile(COMLOG_MODULE, dir_ / "lib/libzorvik.so");
        comlog_test::copyFile(COMLOG_DUMP_PLUGIN, dir_ / "lib/tovkelLogger.plugin");
        comlog_test::copyFile(COMLOG_HOST, host());
    }

    std::string host() const { return dir_ / "app/Tool"; }
    std::string dumpFile() const { return dir_ / "dump.txt"; }

    // One field of each record the plug-in beside the module received.
    std::vector<std::string> delivered(const std::string& field) const {
        std::vector<std::string> values;
        for (const std::string& line : comlog_test::readLines(dumpFile())) {
            if (line.rfind(field + "=", 0) == 0) values.push_back(line.substr(field.size() + 1));
        }
        return values;
    }
    std::vector<std::string> deliveredPaths() const { return delivered("path"); }

    TempDir dir_;
};

// The module is loaded by a relative path; the host then changes into a
// directory that holds lib/libzorvik.so and lib/tovkelLogger.plugin of its
// own. The plug-in that runs is the one beside the module that was loaded.
TEST_F(ComlogHostSafety, PluginComesFromBesideTheModuleAsLoaded) {
    const std::string planted = dir_ / "planted";
    ASSERT_EQ(mkdir(planted.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((planted + "/lib").c_str(), 0755), 0);
    comlog_test::copyFile(COMLOG_MODULE, planted + "/lib/libzorvik.so");
    comlog_test::copyFile(COMLOG_DUMP_PLUGIN, planted + "/lib/tovkelLogger.plugin");
    const std::string marker = planted + "/marker.txt";
    const std::string logFile = dir_ / "o.log";
    const std::string routing = "d," + logFile;

    // The plug-in beside the module writes the log; the planted one would
    // leave the marker.
    comlog_test::copyFile(COMLOG_PLUGIN, dir_ / "lib/tovkelLogger.plugin");
    ASSERT_EQ(comlog_test::runProgram(host(),
                                      {"--cd", dir_.path(), "lib/libzorvik.so", "cd", planted,
                                       "log", "e", "7", "after chdir"},
                                      {{"TARSEL_QV_FLEETKIT_COMLIB_LOGGING", routing.c_str()},
                                       {"COMLOG_TEST_DUMP", marker.c_str()}}),
              0);
    EXPECT_FALSE(comlog_test::exists(marker)) << "the planted plug-in ran";
    EXPECT_NE(comlog_test::readFile(logFile).find("after chdir"), std::string::npos);
}

// A set-user-ID host: the routing variable and the directory variables are
// ignored, so the invoker chooses neither the log file nor the directories
// the process creates. Without them no default log file resolves either.
TEST_F(ComlogHostSafety, PrivilegedHostIgnoresTheEnvironment) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a set-user-ID host";
    ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
    const std::string chosen = dir_ / "chosen";
    const std::string routing = "d," + chosen + "/o.log";
    const std::string dataHome = dir_ / "share";
    const std::string dump = dumpFile();
    const comlog_test::EnvChanges environment = {
        {"TARSEL_QV_FLEETKIT_COMLIB_LOGGING", routing.c_str()},
        {"XDG_DATA_HOME", dataHome.c_str()},
        {"HOME", dataHome.c_str()},
        {"COMLOG_TEST_DUMP", dump.c_str()}};
    const std::vector<std::string> script = {dir_ / "lib/libzorvik.so", "log", "e", "7", "x"};

    const std::string original = dir_ / "Tool";
    comlog_test::copyFile(host(), original);
    // A user of this run alone: its lock directory in the real /tmp, which
    // the host makes without TMPDIR, is this test's to remove.
    const uid_t user = 4000000 + static_cast<uid_t>(getpid() % 100000);
    const std::string userTemporary = "/tmp/zorvik-" + std::to_string(user);
    ASSERT_EQ(chown(host().c_str(), user, user), 0);
    ASSERT_EQ(chmod(host().c_str(), 04755), 0);
    const int privileged = comlog_test::runProgram(host(), script, environment);
    rmdir((userTemporary + "/Tool").c_str());
    rmdir(userTemporary.c_str());
    EXPECT_FALSE(comlog_test::exists(userTemporary));
    ASSERT_EQ(privileged, 0);
    EXPECT_EQ(deliveredPaths(), std::vector<std::string>{""});
    EXPECT_FALSE(comlog_test::exists(dataHome));  // no default log directory made there

    // The same host unprivileged follows the environment.
    ASSERT_EQ(unlink(dumpFile().c_str()), 0);
    comlog_test::copyFile(original, host());
    ASSERT_EQ(comlog_test::runProgram(host(), script, environment), 0);
    EXPECT_EQ(deliveredPaths(), std::vector<std::string>{chosen + "/o.log"});
    EXPECT_TRUE(comlog_test::exists(dataHome + "/Tarsel"));
}

// A host killed with SIGKILL while it holds the lock "comlog" (as while it
// loads the plug-in): the next host breaks the lock, delivers at once and
// says so at level 'd'.
TEST_F(ComlogHostSafety, LockOfAKilledHostIsBrokenByTheNext) {
    const std::string temporary = dir_ / "tmp";
    ASSERT_EQ(mkdir(temporary.c_str(), 0700), 0);
    const std::string marker = dir_ / "held";
    const pid_t holder = spawnProgram(host(), {dir_ / "lib/libzorvik.so", "hold", "comlog", marker},
                                      {"TMPDIR=" + temporary});
    ASSERT_GT(holder, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!comlog_test::exists(marker) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(kill(holder, SIGKILL), 0);
    ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
    const std::string lockPath = comlog_test::readFile(marker);
    ASSERT_TRUE(comlog_test::exists(lockPath)) << lockPath;

    const std::string dump = dumpFile();
    ASSERT_EQ(comlog_test::runProgram(
                  host(), {dir_ / "lib/libzorvik.so", "log", "e", "7", "next"},
                  {{"TMPDIR", temporary.c_str()}, {"COMLOG_TEST_DUMP", dump.c_str()}}),
              0);
    const std::string broken =
        "stale lock broken. lockPath[" + lockPath + "] holder[" + std::to_string(holder) + "]";
    EXPECT_EQ(delivered("message"), (std::vector<std::string>{broken, "next"}));
    EXPECT_EQ(delivered("levelArgument"), (std::vector<std::string>{"100", "101"}));
    EXPECT_FALSE(comlog_test::exists(lockPath));
}

}  // namespace
