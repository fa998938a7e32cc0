#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "scratch_dir.h"
#include "zorvik/plinth.hpp"
#include "plinth/named_lock.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

void* const kUntouched = reinterpret_cast<void*>(0x1234);

milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

bool isDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every test keeps its locks under a temporary directory of its own.
class PlinthNamedLock : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.path().empty());
        useTemporaryDirectory(scratch_.path());
    }

    void useTemporaryDirectory(const std::string& path) {
        tmpdir_.reset();
        tmpdir_.emplace("TMPDIR", path.c_str());
    }

    static std::string lockPath(const char* name) {
        char buffer[1024] = {};
        const char* path = plinth::create_standard_mutex_name(name, buffer, sizeof buffer);
        return path ? path : "";
    }

    ScratchDir scratch_;
    std::optional<ScopedEnv> tmpdir_;
};

TEST_F(PlinthNamedLock, LockIsADirectoryAtTheLockPathInACreatedChain) {
    useTemporaryDirectory(scratch_.file("not/yet/made"));
    const std::string path = lockPath("comlog");
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(path.rfind(scratch_.file("not/yet/made/plinth_named_lock_test/"), 0), 0u) << path;

    void* handle = nullptr;
    ASSERT_EQ(plinth::multi_thread_lock(path.c_str(), &handle, 300), 0);
    EXPECT_NE(handle, nullptr);
    EXPECT_TRUE(isDirectory(path));
    EXPECT_TRUE(plinth::multi_thread_unlock(handle));
    EXPECT_FALSE(isDirectory(path));
    EXPECT_TRUE(isDirectory(scratch_.file("not/yet/made/plinth_named_lock_test")));
}

TEST_F(PlinthNamedLock, HolderOnAnotherThreadMakesTheWaiterTimeOut) {
    const std::string path = lockPath("SelectNodesByXpath");
    void* held = nullptr;
    ASSERT_EQ(plinth::multi_thread_lock(path.c_str(), &held, 300), 0);

    // The second time-out is below 10 ms: retries without a pause.
    for (unsigned int timeoutMs : {300u, 5u}) {
        SCOPED_TRACE(timeoutMs);
        auto waiter = std::async(std::launch::async, [&] {
            void* handle = kUntouched;
            const Clock::time_point start = Clock::now();
            const int result = plinth::multi_thread_lock(path.c_str(), &handle, timeoutMs);
            return std::make_tuple(result, handle, since(start));
        });
        const auto [result, handle, waited] = waiter.get();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(handle, kUntouched);
        EXPECT_GE(waited, milliseconds(timeoutMs));
        EXPECT_LT(waited, milliseconds(timeoutMs + 2000));
    }
    plinth::multi_thread_unlock(held);
}

TEST_F(PlinthNamedLock, WaiterGetsInAtItsNextAttemptAfterRelease) {
    const std::string path = lockPath("comlog");
    void* held = nullptr;
    ASSERT_EQ(plinth::multi_thread_lock(path.c_str(), &held, 3000), 0);

    const Clock::time_point start = Clock::now();
    auto waiter = std::async(std::launch::async, [&] {
        void* handle = nullptr;
        const int result = plinth::multi_thread_lock(path.c_str(), &handle, 3000);
        const milliseconds at = since(start);
        plinth::multi_thread_unlock(handle);
        return std::make_pair(result, at);
    });
    std::this_thread::sleep_for(milliseconds(500));
    const milliseconds releasedAt = since(start);
    plinth::multi_thread_unlock(held);

    const auto [result, acquiredAt] = waiter.get();
    EXPECT_EQ(result, 0);
    EXPECT_GE(acquiredAt, releasedAt);
    EXPECT_LT(acquiredAt, milliseconds(3000));  // long before the time-out: the next attempt
}

TEST_F(PlinthNamedLock, HolderInAnotherProcessExcludesThisOne) {
    const std::string path = lockPath("comlog");
    int held[2];
    int release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        void* handle = nullptr;
        const char result =
            static_cast<char>('0' + plinth::multi_thread_lock(path.c_str(), &handle, 300));
        char ignored;
        if (write(held[1], &result, 1) != 1 || read(release[0], &ignored, 1) != 1) _exit(2);
        plinth::multi_thread_unlock(handle);
        _exit(0);
    }
    char childResult = 0;
    ASSERT_EQ(read(held[0], &childResult, 1), 1);
    ASSERT_EQ(childResult, '0');

    void* handle = kUntouched;
    EXPECT_EQ(plinth::multi_thread_lock(path.c_str(), &handle, 300), 1);
    EXPECT_EQ(handle, kUntouched);

    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(plinth::multi_thread_lock(path.c_str(), &handle, 300), 0);
    plinth::multi_thread_unlock(handle);
    for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
}

TEST_F(PlinthNamedLock, ZeroTimeOutMakesNoAttemptEvenWhenFree) {
    const std::string path = lockPath("comlog");
    void* handle = kUntouched;
    EXPECT_EQ(plinth::multi_thread_lock(path.c_str(), &handle, 0), 1);
    EXPECT_EQ(handle, kUntouched);
    EXPECT_FALSE(isDirectory(path));
}

TEST_F(PlinthNamedLock, LockIsNotReentrantAndNamesAreIndependent) {
    const std::string alpha = lockPath("alpha");
    const std::string beta = lockPath("beta");
    ASSERT_NE(alpha, beta);
    void* first = nullptr;
    ASSERT_EQ(plinth::multi_thread_lock(alpha.c_str(), &first, 300), 0);

    void* again = kUntouched;
    EXPECT_EQ(plinth::multi_thread_lock(alpha.c_str(), &again, 100), 1);
    EXPECT_EQ(again, kUntouched);

    void* other = nullptr;
    EXPECT_EQ(plinth::multi_thread_lock(beta.c_str(), &other, 300), 0);
    plinth::multi_thread_unlock(other);
    plinth::multi_thread_unlock(first);

    // Each acquisition after a release works again.
    EXPECT_EQ(plinth::multi_thread_lock(alpha.c_str(), &first, 300), 0);
    plinth::multi_thread_unlock(first);
}

TEST_F(PlinthNamedLock, BadParametersGiveThreeAndStoreNothing) {
    void* handle = kUntouched;
    EXPECT_EQ(plinth::multi_thread_lock(nullptr, &handle, 300), 3);
    EXPECT_EQ(handle, kUntouched);
    EXPECT_EQ(plinth::multi_thread_lock(lockPath("comlog").c_str(), nullptr, 300), 3);

    // A lock path that does not fit comes back as a null name.
    useTemporaryDirectory("/" + std::string(1022, 'x'));
    char buffer[1024] = {};
    EXPECT_EQ(
        plinth::multi_thread_lock(
            plinth::create_standard_mutex_name("comlog", buffer, sizeof buffer), &handle, 300),
        3);
    EXPECT_EQ(handle, kUntouched);
    EXPECT_TRUE(plinth::multi_thread_unlock(nullptr));
}

TEST_F(PlinthNamedLock, PlatformFailuresGiveTwo) {
    std::ofstream(scratch_.file("plain-file")) << "x";
    const std::string cases[] = {
        scratch_.file("plain-file/lock"),       // the parent cannot be a directory
        scratch_.file(std::string(5000, 'n')),  // longer than any path
        scratch_.file("bad-\xC0\xAF-utf8"),     // not convertible to text
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path.substr(0, 80));
        void* handle = kUntouched;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(plinth::multi_thread_lock(path.c_str(), &handle, 3000), 2);
        EXPECT_EQ(handle, kUntouched);
        EXPECT_LT(since(start), milliseconds(2000));  // a failure does not wait out the time-out
    }
}

// The holder is killed with SIGKILL while it holds the lock: the next waiter
// finds its record, sees the process gone, breaks the lock and takes it.
TEST_F(PlinthNamedLock, LockOfAKilledHolderIsBrokenAndTaken) {
    const std::string path = lockPath("comlog");
    int held[2];
    ASSERT_EQ(pipe(held), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        void* handle = nullptr;
        const int result = plinth::multi_thread_lock(path.c_str(), &handle, 300);
        const char text = static_cast<char>('0' + result);
        if (write(held[1], &text, 1) != 1) _exit(2);
        for (;;) pause();
    }
    char childResult = 0;
    ASSERT_EQ(read(held[0], &childResult, 1), 1);
    ASSERT_EQ(childResult, '0');
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    ASSERT_TRUE(isDirectory(path));

    void* handle = nullptr;
    long broken = 0;
    EXPECT_EQ(plinth::detail::lockNamed(path.c_str(), &handle, 3000, &broken),
              plinth::LockResult::kHeld);
    EXPECT_EQ(broken, static_cast<long>(child));
    // Now held by this process, with its own record: not broken again.
    void* again = kUntouched;
    EXPECT_EQ(plinth::detail::lockNamed(path.c_str(), &again, 300, &broken),
              plinth::LockResult::kTimedOut);
    EXPECT_EQ(broken, 0);
    plinth::multi_thread_unlock(handle);
    EXPECT_FALSE(isDirectory(path));
    for (int fd : held) close(fd);
}

std::string ownPidNamespace() {
    char link[128] = {};
    const ssize_t length = readlink("/proc/self/ns/pid", link, sizeof link - 1);
    return length > 0 ? std::string(link, static_cast<size_t>(length)) : "";
}

// A lock directory made by someone else, or with a record that does not show
// a dead holder, is waited for as ever; removing it releases it.
TEST_F(PlinthNamedLock, OnlyARecordOfAGoneHolderIsBroken) {
    const std::string path = lockPath("comlog");
    void* first = nullptr;  // makes the directory chain
    ASSERT_EQ(plinth::multi_thread_lock(path.c_str(), &first, 300), 0);
    plinth::multi_thread_unlock(first);
    struct Case {
        const char* what;
        std::string record;  // none when empty
        bool broken;
    };
    const Case cases[] = {
        {"no record", "", false},
        {"a process id reused since", "1 999999999999 " + ownPidNamespace() + "\n", true},
        {"a holder in another pid namespace", "999999 1 pid:[1]\n", false},
        {"a record that does not parse", "holder\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        if (!c.record.empty()) std::ofstream(path + "/holder") << c.record;
        void* handle = kUntouched;
        long broken = 0;
        const plinth::LockResult result =
            plinth::detail::lockNamed(path.c_str(), &handle, 300, &broken);
        EXPECT_EQ(result, c.broken ? plinth::LockResult::kHeld : plinth::LockResult::kTimedOut);
        EXPECT_EQ(broken != 0, c.broken);
        if (result == plinth::LockResult::kHeld) {
            plinth::multi_thread_unlock(handle);
        } else {
            EXPECT_EQ(handle, kUntouched);
            std::remove((path + "/holder").c_str());
            ASSERT_EQ(rmdir(path.c_str()), 0);  // removing the directory releases it
            ASSERT_EQ(plinth::multi_thread_lock(path.c_str(), &handle, 300), 0);
            plinth::multi_thread_unlock(handle);
        }
        EXPECT_FALSE(isDirectory(path));
    }
}

TEST(PlinthNamedLockResults, EveryResultHasAName) {
    EXPECT_STREQ(plinth::lockResultName(0), "held");
    EXPECT_STREQ(plinth::lockResultName(1), "timed out");
    EXPECT_STREQ(plinth::lockResultName(2), "not set up");
    EXPECT_STREQ(plinth::lockResultName(3), "bad parameter");
    EXPECT_STREQ(plinth::lockResultName(4), "unknown");
}

TEST(PlinthNamedLockStubs, OlderLockInterfaceDoesNothing) {
    void* handle = kUntouched;
    EXPECT_EQ(plinth::multi_process_lock("x", &handle, 300), 0);
    EXPECT_EQ(handle, kUntouched);
    EXPECT_TRUE(plinth::multi_process_unlock(handle));
    EXPECT_EQ(plinth::create_multi_thread_mutex("x"), nullptr);
    EXPECT_EQ(plinth::delete_multi_thread_mutex(handle), 0);
    EXPECT_EQ(handle, kUntouched);
}

}  // namespace
