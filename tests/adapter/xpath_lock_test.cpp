// The named lock "SelectNodesByXpath": until one evaluation of the process
// has completed under it, an evaluation waits for it, retrying each timed-out
// attempt; afterwards a held lock delays nothing. The lock flag belongs to
// the process, so each case runs its evaluations in a fresh child process
// (this program again, running one of the disabled child cases below).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "scratch_dir.h"
#include "zorvik/plinth.hpp"
#include "zorvik/zorvik.hpp"

extern char** environ;

namespace {

const char kDocument[] = "<cmd><a/><b/></cmd>";

void* loadDocument() {
    unsigned int code = 99;
    return CreateDocByBin(reinterpret_cast<const unsigned char*>(kDocument), sizeof kDocument - 1,
                          0, &code);
}

// One evaluation through the handle API: its result, with the two matches freed.
unsigned int selectOnce(void* doc) {
    void* found[2] = {};
    unsigned long n = 0;
    const unsigned int result = SelectNodes(doc, "/cmd/*", found, 2, &n);
    for (unsigned long i = 0; i < n; ++i) DeleteNode(found[i]);
    return result;
}

std::string lockPath() {
    char path[1024] = {};
    const char* made = plinth::create_standard_mutex_name("SelectNodesByXpath", path, sizeof path);
    return made != nullptr ? made : "";
}

// Runs one child case of this program; its process id.
pid_t startChild(const std::string& childCase) {
    const std::string filter = "--gtest_filter=XPathLockChild.DISABLED_" + childCase;
    std::vector<char*> argv = {const_cast<char*>("/proc/self/exe"),
                               const_cast<char*>(filter.c_str()),
                               const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return child;
}

int waitForChild(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<LogRecord> recordsWith(const std::vector<LogRecord>& records, const std::string& text) {
    std::vector<LogRecord> found;
    for (const LogRecord& record : records)
        if (record.message == text) found.push_back(record);
    return found;
}

// ---- the child cases

TEST(XPathLockChild, DISABLED_EvaluatesOnce) {
    void* doc = loadDocument();
    EXPECT_EQ(selectOnce(doc), 0u);
    DeleteDoc(doc);
}

TEST(XPathLockChild, DISABLED_EvaluatesWhileTheLockIsHeldAfterOneEvaluation) {
    void* doc = loadDocument();
    ASSERT_EQ(selectOnce(doc), 0u);
    LogCapture afterFirst;  // this process's records from here on
    void* handle = nullptr;
    ASSERT_EQ(plinth::multi_thread_lock(lockPath().c_str(), &handle, 3000), 0);
    EXPECT_EQ(selectOnce(doc), 0u);
    EXPECT_EQ(selectOnce(doc), 0u);
    plinth::multi_thread_unlock(handle);
    EXPECT_TRUE(recordsWith(afterFirst.take(), "lock retry. tryCount[1]").empty());
    DeleteDoc(doc);
}

TEST(XPathLockChild, DISABLED_CannotSetTheLockUp) {
    DeleteNode(nullptr);  // loads the logger plug-in while its own lock still works
    setenv("TMPDIR", "/proc/self/no-such-directory", 1);
    void* doc = loadDocument();
    void* found[2] = {};
    unsigned long n = 9;
    EXPECT_EQ(SelectNodes(doc, "/cmd/*", found, 2, &n), 1u);
    EXPECT_EQ(n, 0u);
    DeleteDoc(doc);
}

TEST(XPathLockChild, DISABLED_FailsWhileTheLockStaysHeld) {
    void* doc = loadDocument();
    void* found[2] = {};
    unsigned long n = 9;
    EXPECT_EQ(SelectNodes(doc, "/cmd/*", found, 2, &n), 1u);
    EXPECT_EQ(n, 0u);
    DeleteDoc(doc);
}

// ---- the cases

TEST(XPathLock, RetriesWhileTheLockIsHeldAndEvaluatesOnceItIsFree) {
    // A lock directory of its own: the other cases here may run at the same time.
    ScratchDir temporary;
    ScopedEnv tmpdir("TMPDIR", temporary.path().c_str());
    LogCapture log;
    const std::string path = lockPath();
    ASSERT_FALSE(path.empty());
    void* handle = nullptr;
    ASSERT_EQ(plinth::multi_thread_lock(path.c_str(), &handle, 3000), 0);
    const pid_t child = startChild("EvaluatesOnce");
    ASSERT_GT(child, 0);
    // Held until the child has reported its first timed-out attempt.
    std::vector<LogRecord> records;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (recordsWith(records, "lock retry. tryCount[1]").empty() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const LogRecord& record : log.take()) records.push_back(record);
    }
    plinth::multi_thread_unlock(handle);
    EXPECT_EQ(waitForChild(child), 0);
    for (const LogRecord& record : log.take()) records.push_back(record);

    const std::vector<LogRecord> retries = recordsWith(records, "lock retry. tryCount[1]");
    ASSERT_EQ(retries.size(), 1u);
    EXPECT_EQ(retries[0].level, 'd');
    EXPECT_EQ(retries[0].code, 1u);
    EXPECT_TRUE(recordsWith(records, "lock failed by time out.").empty());
    EXPECT_TRUE(recordsWith(records, "lock failed.").empty());
}

// The holder is killed with SIGKILL: the next evaluation breaks its lock at
// once, instead of retrying 20 times, and says so at level 'd'.
TEST(XPathLock, ALockOfAKilledHolderIsBrokenAndSaidSo) {
    // A lock directory of its own: the other cases here may run at the same time.
    ScratchDir temporary;
    ScopedEnv tmpdir("TMPDIR", temporary.path().c_str());
    LogCapture log;
    const std::string path = lockPath();
    ASSERT_FALSE(path.empty());
    int held[2];
    ASSERT_EQ(pipe(held), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        void* handle = nullptr;
        const char result = plinth::multi_thread_lock(path.c_str(), &handle, 3000) == 0 ? 'y' : 'n';
        if (write(held[1], &result, 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(held[1]);
    char result = 0;
    const bool reported = read(held[0], &result, 1) == 1;
    close(held[0]);
    kill(holder, SIGKILL);
    ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
    ASSERT_TRUE(reported);
    ASSERT_EQ(result, 'y');

    const pid_t child = startChild("EvaluatesOnce");
    ASSERT_GT(child, 0);
    EXPECT_EQ(waitForChild(child), 0);
    const std::vector<LogRecord> records = log.take();
    const std::string message =
        "stale lock broken. lockPath[" + path + "] holder[" + std::to_string(holder) + "]";
    const std::vector<LogRecord> broken = recordsWith(records, message);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].level, 'd');
    EXPECT_TRUE(recordsWith(records, "lock retry. tryCount[1]").empty());
}

TEST(XPathLock, AfterOneEvaluationAHeldLockDelaysNothing) {
    // A lock directory of its own: the other cases here may run at the same time.
    ScratchDir temporary;
    ScopedEnv tmpdir("TMPDIR", temporary.path().c_str());
    const pid_t child = startChild("EvaluatesWhileTheLockIsHeldAfterOneEvaluation");
    ASSERT_GT(child, 0);
    EXPECT_EQ(waitForChild(child), 0);
}

TEST(XPathLock, ALockThatCannotBeSetUpFailsTheEvaluation) {
    LogCapture log;
    const pid_t child = startChild("CannotSetTheLockUp");
    ASSERT_GT(child, 0);
    EXPECT_EQ(waitForChild(child), 0);
    const std::vector<LogRecord> failed = recordsWith(log.take(), "lock failed.");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].level, 'e');
    EXPECT_EQ(failed[0].code, 2u);  // not set up
}

}  // namespace

namespace {

// Twenty attempts of 3 s each: a minute, so it runs on demand only
// (--gtest_also_run_disabled_tests --gtest_filter=XPathLock.DISABLED_*).
TEST(XPathLock, DISABLED_GivesUpAfterTwentyTimedOutAttempts) {
    // A lock directory of its own: the other cases here may run at the same time.
    ScratchDir temporary;
    ScopedEnv tmpdir("TMPDIR", temporary.path().c_str());
    LogCapture log;
    void* handle = nullptr;
    ASSERT_EQ(plinth::multi_thread_lock(lockPath().c_str(), &handle, 3000), 0);
    const pid_t child = startChild("FailsWhileTheLockStaysHeld");
    ASSERT_GT(child, 0);
    EXPECT_EQ(waitForChild(child), 0);
    plinth::multi_thread_unlock(handle);
    const std::vector<LogRecord> records = log.take();
    for (unsigned int attempt = 1; attempt <= 20; ++attempt)
        EXPECT_EQ(
            recordsWith(records, "lock retry. tryCount[" + std::to_string(attempt) + "]").size(),
            1u)
            << attempt;
    const std::vector<LogRecord> failed = recordsWith(records, "lock failed by time out.");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].level, 'e');
    EXPECT_EQ(failed[0].code, 1u);
}

}  // namespace
