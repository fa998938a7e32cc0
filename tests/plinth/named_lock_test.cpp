/*
 * Checks a named lock that is a directory on disk, held by other threads, by other processes and
 * by processes killed on the way. The fixture points TMPDIR at a scratch directory, and lockPath
 * turns a short name into a path below it, so TMPDIR has to be set before a path is asked for.
 * Taking that path gives a handle, which the unlock needs. Some tests call detail::lockNamed
 * instead, which also reports whose lock was broken. Helper functions imitate dead holders by
 * writing records and setting file times back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scratch_dir.h"
#include "zorvik/plinth.hpp"
#include "plinth/named_lock.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A marker that is compared but not dereferenced. Starting from null, a test could not tell a call
// that stored null from one that stored nothing.
void* const kUntouched = reinterpret_cast<void*>(0x1234);

// The cast rounds down, so a wait of 299.9 ms counts as 299 and cannot pass a lower bound of 300.
milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// A path that does not exist gives false, which is how the tests see that a lock was released.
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

    // The earlier override is destroyed before the next one is built, so two never exist at once.
    // Paths obtained from lockPath before this call still point to the old directory.
    void useTemporaryDirectory(const std::string& path) {
        tmpdir_.reset();
        tmpdir_.emplace("TMPDIR", path.c_str());
    }

    // A null result becomes an empty string, since a std::string cannot be built from null. The
    // result is a copy, so the local buffer may go.
    static std::string lockPath(const char* name) {
        char buffer[1024] = {};
        const char* path = plinth::create_standard_mutex_name(name, buffer, sizeof buffer);
        return path ? path : "";
    }

    // Declared before tmpdir_, so it is destroyed after it: TMPDIR is put aside while the
    // directory object still exists.
    ScratchDir scratch_;
    std::optional<ScopedEnv> tmpdir_;
};

TEST_F(PlinthNamedLock, LockIsADirectoryAtTheLockPathInACreatedChain) {
    useTemporaryDirectory(scratch_.file("not/yet/made"));
    const std::string path = lockPath("comlog");
    ASSERT_FALSE(path.empty());
    // rfind with position 0 can match only at the start, so this is a prefix check.
    ASSERT_EQ(path.rfind(scratch_.file("not/yet/made/plinth_named_lock_test/"), 0), 0u) << path;

    void* handle = nullptr;
    ASSERT_EQ(plinth::multi_thread_lock(path.c_str(), &handle, 300), 0);
    EXPECT_NE(handle, nullptr);
    EXPECT_TRUE(isDirectory(path));
    EXPECT_TRUE(plinth::multi_thread_unlock(handle));
    // The release takes away the lock directory alone. The parents made on the way stay, as the
    // next line checks.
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
        // The waiter returns its values instead of checking them, so that the assertions run on
        // the test's own thread.
        auto waiter = std::async(std::launch::async, [&] {
            void* handle = kUntouched;
            const Clock::time_point start = Clock::now();
            const int result = plinth::multi_thread_lock(path.c_str(), &handle, timeoutMs);
            return std::make_tuple(result, handle, since(start));
        });
        const auto [result, handle, waited] = waiter.get();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(handle, kUntouched);
        // The lower bound shows that the wait was not given up early. The 2000 ms of slack allows
        // for a busy machine and still catches a wait that goes on far too long.
        EXPECT_GE(waited, milliseconds(timeoutMs));
        EXPECT_LT(waited, milliseconds(timeoutMs + 2000));
    }
    // Released only after the waiters of both rounds are done, so neither could find the lock
    // free.
    plinth::multi_thread_unlock(held);
}

TEST_F(PlinthNamedLock, WaiterGetsInAtItsNextAttemptAfterRelease) {
    const std::string path = lockPath("comlog");
    void* held = nullptr;
    ASSERT_EQ(plinth::multi_thread_lock(path.c_str(), &held, 3000), 0);

    // Both threads measure from this one start, which makes their times comparable.
    const Clock::time_point start = Clock::now();
    auto waiter = std::async(std::launch::async, [&] {
        void* handle = nullptr;
        const int result = plinth::multi_thread_lock(path.c_str(), &handle, 3000);
        const milliseconds at = since(start);
        plinth::multi_thread_unlock(handle);
        return std::make_pair(result, at);
    });
    // Gives the waiter time to start and to find the lock taken.
    std::this_thread::sleep_for(milliseconds(500));
    // Read before the unlock. If it were read after, the waiter could get in first and its time
    // would seem to precede the release.
    const milliseconds releasedAt = since(start);
    plinth::multi_thread_unlock(held);

    const auto [result, acquiredAt] = waiter.get();
    EXPECT_EQ(result, 0);
    EXPECT_GE(acquiredAt, releasedAt);
    EXPECT_LT(acquiredAt, milliseconds(3000));  // long before the time-out: the next attempt
}

TEST_F(PlinthNamedLock, HolderInAnotherProcessExcludesThisOne) {
    const std::string path = lockPath("comlog");
    // One pipe tells the parent that the child has the lock, the other tells the child to let go,
    // so the order does not depend on timing.
    int held[2];
    int release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        void* handle = nullptr;
        // The result travels as one digit character, '0' for a lock that was taken.
        const char result =
            static_cast<char>('0' + plinth::multi_thread_lock(path.c_str(), &handle, 300));
        char ignored;
        // The read blocks until the parent has made its own attempt. _exit leaves out the exit
        // handlers and buffered output inherited from the parent.
        if (write(held[1], &result, 1) != 1 || read(release[0], &ignored, 1) != 1) _exit(2);
        plinth::multi_thread_unlock(handle);
        _exit(0);
    }
    char childResult = 0;
    // Returns once the child has made its attempt, so the parent's own attempt cannot come first.
    ASSERT_EQ(read(held[0], &childResult, 1), 1);
    ASSERT_EQ(childResult, '0');

    void* handle = kUntouched;
    EXPECT_EQ(plinth::multi_thread_lock(path.c_str(), &handle, 300), 1);
    EXPECT_EQ(handle, kUntouched);

    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child has released the lock by the time it exits with 0; a status of 2 would mean that a
    // pipe failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(plinth::multi_thread_lock(path.c_str(), &handle, 300), 0);
    plinth::multi_thread_unlock(handle);
    for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
}

TEST_F(PlinthNamedLock, ZeroTimeOutMakesNoAttemptEvenWhenFree) {
    const std::string path = lockPath("comlog");
    void* handle = kUntouched;
    // The result is that of a time-out, although nobody holds the lock, and no directory is made.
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
    // The same thread is refused like any other while the directory exists: locks do not nest.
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
    // The directory is 1 + 1022 = 1023 characters long and fills the buffer together with the
    // terminator, which leaves no room for the lock's own name.
    char buffer[1024] = {};
    EXPECT_EQ(
        plinth::multi_thread_lock(
            plinth::create_standard_mutex_name("comlog", buffer, sizeof buffer), &handle, 300),
        3);
    EXPECT_EQ(handle, kUntouched);
    // Releasing null counts as success.
    EXPECT_TRUE(plinth::multi_thread_unlock(nullptr));
}

TEST_F(PlinthNamedLock, PlatformFailuresGiveTwo) {
    // The stream is a temporary object, so the file is written and closed at the end of this
    // statement.
    std::ofstream(scratch_.file("plain-file")) << "x";
    const std::string cases[] = {
        scratch_.file("plain-file/lock"),       // the parent cannot be a directory
        scratch_.file(std::string(5000, 'n')),  // longer than any path
        scratch_.file("bad-\xC0\xAF-utf8"),     // not convertible to text
    };
    for (const std::string& path : cases) {
        // Cut to 80 characters, since one of the paths is more than 5000 long.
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
        // pause returns after a handled signal, hence the loop. The child keeps the lock until it
        // is killed.
        for (;;) pause();
    }
    char childResult = 0;
    ASSERT_EQ(read(held[0], &childResult, 1), 1);
    ASSERT_EQ(childResult, '0');
    ASSERT_EQ(kill(child, SIGKILL), 0);
    // The child has to be reaped before the lock is tried. Until then it is a zombie whose process
    // id still exists.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    // The kernel does not tidy up after a killed process, so its lock directory still stands.
    ASSERT_TRUE(isDirectory(path));

    void* handle = nullptr;
    long broken = 0;
    EXPECT_EQ(plinth::detail::lockNamed(path.c_str(), &handle, 3000, &broken),
              plinth::LockResult::kHeld);
    // The process id comes from the record in the broken lock.
    EXPECT_EQ(broken, static_cast<long>(child));
    // Now held by this process, with its own record: not broken again.
    void* again = kUntouched;
    EXPECT_EQ(plinth::detail::lockNamed(path.c_str(), &again, 300, &broken),
              plinth::LockResult::kTimedOut);
    // broken still held the child's id before this call, so 0 shows that the call sets it even
    // when it breaks nothing.
    EXPECT_EQ(broken, 0);
    plinth::multi_thread_unlock(handle);
    EXPECT_FALSE(isDirectory(path));
    for (int fd : held) close(fd);
}

std::string ownPidNamespace() {
    char link[128] = {};
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/ns/pid", link, sizeof link - 1);
    return length > 0 ? std::string(link, static_cast<size_t>(length)) : "";
}

// The start time of this process, as a holder's record gives it.
std::string ownStartTime() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field is the program name in parentheses, which may itself hold spaces and
    // parentheses. Reading therefore begins after the last ')' and the space behind it, at field
    // 3.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    // Field 22 of this file is the start time of the process, so 20 fields are read and the last
    // one stays in field.
    for (int index = 3; index <= 22 && fields >> field; ++index) {
    }
    return field;
}

// Moves the modification time of path back by seconds.
void age(const std::string& path, int seconds) {
    const timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A lock directory whose record does not show a dead holder is waited for as
// ever, and so is one without a record that is younger than a few seconds
// (its holder may still be writing it); removing it releases it. Without a
// record and older, it was stranded by a holder killed on the way, and broken.
TEST_F(PlinthNamedLock, OnlyARecordOfAGoneHolderOrAStrandedLockIsBroken) {
    const std::string path = lockPath("comlog");
    void* first = nullptr;  // makes the directory chain
    ASSERT_EQ(plinth::multi_thread_lock(path.c_str(), &first, 300), 0);
    plinth::multi_thread_unlock(first);
    // A record holds the process id, the start time and the pid namespace. The start time tells a
    // holder from a later process with the same id, and the namespace tells whether the id means
    // anything here.
    const std::string ownRecord =
        std::to_string(getpid()) + " " + ownStartTime() + " " + ownPidNamespace() + "\n";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name, content
        // How far the lock directory's own time is set back; 0 leaves it as new.
        int ageSeconds;
        // Otherwise the process id from the broken record, or -1 for a lock broken without a
        // record.
        long broken;  // 0: not broken
    };
    // Process 1 exists, but its start time does not match the record, so that holder counts as
    // gone. An id from another namespace cannot be looked up from here, so its lock is waited for.
    // An old directory without a record is broken when it is empty or holds just the draft, but
    // not when it holds a file the lock does not know.
    const Case cases[] = {
        {"no record", {}, 0, 0},
        {"a process id reused since",
         {{"holder", "1 999999999999 " + ownPidNamespace() + "\n"}},
         0,
         1},
        {"a holder in another pid namespace", {{"holder", "999999 1 pid:[1]\n"}}, 0, 0},
        {"a record that does not parse", {{"holder", "holder\n"}}, 60, 0},
        {"the record of this live process, old", {{"holder", ownRecord}}, 60, 0},
        {"no record, old", {}, 60, -1},
        {"only the draft of a record, old", {{".holder.new", "12"}}, 60, -1},
        {"no record and a file of someone else, old", {{"notes", "x"}}, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        for (const auto& [name, content] : c.files) std::ofstream(path + "/" + name) << content;
        // The time is set back after the files are written, because adding a file to a directory
        // renews the directory's modification time.
        if (c.ageSeconds > 0) age(path, c.ageSeconds);
        void* handle = kUntouched;
        long broken = 0;
        const plinth::LockResult result =
            plinth::detail::lockNamed(path.c_str(), &handle, 300, &broken);
        EXPECT_EQ(result,
                  c.broken != 0 ? plinth::LockResult::kHeld : plinth::LockResult::kTimedOut);
        EXPECT_EQ(broken, c.broken);
        if (result == plinth::LockResult::kHeld) {
            plinth::multi_thread_unlock(handle);
        } else {
            EXPECT_EQ(handle, kUntouched);
            // The files go first, since rmdir refuses a directory that is not empty.
            for (const auto& file : c.files) std::remove((path + "/" + file.first).c_str());
            ASSERT_EQ(rmdir(path.c_str()), 0);  // removing the directory releases it
            ASSERT_EQ(plinth::multi_thread_lock(path.c_str(), &handle, 300), 0);
            plinth::multi_thread_unlock(handle);
        }
        EXPECT_FALSE(isDirectory(path));
    }
}

// The iterator leaves out "." and "..", so an empty directory gives an empty list.
std::vector<std::string> entriesOf(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// True when the file system under directory can refuse a rename onto an
// existing name, which a lock needs to come into place with its record.
bool renamesWithoutReplacing(const std::string& directory) {
    const std::string from = directory + "/rename-probe-from";
    const std::string to = directory + "/rename-probe-to";
    // Both names must exist, because it is the collision that is tested.
    if (mkdir(from.c_str(), 0700) != 0 || mkdir(to.c_str(), 0700) != 0) return false;
    // A plain rename would replace the empty directory. EEXIST shows that the flag was honoured,
    // while another error such as EINVAL means it is not supported. errno is read before the rmdir
    // calls can change it.
    const bool refused =
        renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0 &&
        errno == EEXIST;
    rmdir(from.c_str());
    rmdir(to.c_str());
    return refused;
}

// A process that takes and releases the lock in a loop is killed at random
// moments, over and over: whatever it was doing, the next taker gets the lock
// well within its time-out, and what the killed ones left beside the lock is
// cleared once it is old.
TEST_F(PlinthNamedLock, KillsOfATakeAndReleaseLoopNeverLeaveTheLockStuck) {
    const std::string path = lockPath("SelectNodesByXpath");
    void* first = nullptr;  // makes the directory chain
    ASSERT_EQ(plinth::multi_thread_lock(path.c_str(), &first, 300), 0);
    plinth::multi_thread_unlock(first);
    const std::string locks = path.substr(0, path.rfind('/'));
    if (!renamesWithoutReplacing(locks)) {
        GTEST_SKIP() << "the file system of " << locks << " cannot rename without replacing";
    }
    // The seed is printed with a failure, so that the same sequence of pauses can be used again.
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Pauses of 0 to 1.5 ms spread the kills over the different steps of taking and releasing.
    std::uniform_int_distribution<int> pauseMicroseconds(0, 1500);
    constexpr unsigned int kTimeoutMs = 3000;
    int killedWhileHeld = 0;
    for (int kill_ = 0; kill_ < 200; ++kill_) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(started[0]);
            // Ends the child after 30 seconds if a failed assertion stops the parent before it
            // sends the kill.
            alarm(30);
            // The byte marks the start of the loop, so the random pause is not used up by the
            // fork.
            if (write(started[1], "x", 1) != 1) _exit(2);
            for (;;) {
                void* handle = nullptr;
                if (plinth::multi_thread_lock(path.c_str(), &handle, kTimeoutMs) == 0) {
                    plinth::multi_thread_unlock(handle);
                }
            }
        }
        // With the parent's copy of the write end closed, the read below returns 0 instead of
        // blocking if the child dies early.
        close(started[1]);
        char ignored;
        ASSERT_EQ(read(started[0], &ignored, 1), 1);
        close(started[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        ASSERT_EQ(waitpid(child, nullptr, 0), child);

        void* handle = nullptr;
        long broken = 0;
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(plinth::detail::lockNamed(path.c_str(), &handle, kTimeoutMs, &broken),
                  plinth::LockResult::kHeld)
            << "after kill " << kill_;
        EXPECT_LT(since(start), milliseconds(kTimeoutMs));
        // Only a lock with the record of the killed child is broken.
        EXPECT_TRUE(broken == 0 || broken == child) << broken;
        // Recorded as a property and not checked, because how many kills hit a held lock depends
        // on timing.
        if (broken == child) ++killedWhileHeld;
        plinth::multi_thread_unlock(handle);
    }
    RecordProperty("killed_while_held", killedWhileHeld);

    // Leftovers beside the lock go once old enough, at the next taking.
    for (const std::string& name : entriesOf(locks)) age(locks + "/" + name, 10);
    void* handle = nullptr;
    ASSERT_EQ(plinth::multi_thread_lock(path.c_str(), &handle, kTimeoutMs), 0);
    plinth::multi_thread_unlock(handle);
    // The unlock has removed the lock itself, so an empty list shows that the aged leftovers went
    // as well.
    EXPECT_EQ(entriesOf(locks), std::vector<std::string>());
}

// The numbers are those that multi_thread_lock returns; 4 is the first one beyond them.
TEST(PlinthNamedLockResults, EveryResultHasAName) {
    EXPECT_STREQ(plinth::lockResultName(0), "held");
    EXPECT_STREQ(plinth::lockResultName(1), "timed out");
    EXPECT_STREQ(plinth::lockResultName(2), "not set up");
    EXPECT_STREQ(plinth::lockResultName(3), "bad parameter");
    EXPECT_STREQ(plinth::lockResultName(4), "unknown");
}

TEST(PlinthNamedLockStubs, OlderLockInterfaceDoesNothing) {
    void* handle = kUntouched;
    // The call reports 0 like a lock that was taken, yet stores no handle, so the marker goes on
    // to the unlock unchanged and is accepted there.
    EXPECT_EQ(plinth::multi_process_lock("x", &handle, 300), 0);
    EXPECT_EQ(handle, kUntouched);
    EXPECT_TRUE(plinth::multi_process_unlock(handle));
    EXPECT_EQ(plinth::create_multi_thread_mutex("x"), nullptr);
    EXPECT_EQ(plinth::delete_multi_thread_mutex(handle), 0);
    EXPECT_EQ(handle, kUntouched);
}

}  // namespace
