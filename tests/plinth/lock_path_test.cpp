/*
 * Checks how the path of a lock file is put together: a temporary directory, the name of the
 * running executable, and a hash of the lock's name. The parts are tested singly and through
 * create_standard_mutex_name, which joins them. Many cases set TMPDIR or HOME for a scope, as the
 * results depend on the environment. Buffer limits are tried at the exact size and one byte below.
 * The tests of the temporary directory also cover who owns it, its mode and links in its place,
 * and some need root.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "zorvik/plinth.hpp"

namespace {

// Has to match the file name of this test's executable, since getBundleId is compared with it.
// sizeof counts the terminator, so it is 22 for 21 characters.
const char kProgramName[] = "plinth_lock_path_test";

// A null result becomes "<null>", because building a std::string from a null pointer is undefined;
// a failure then shows up as an ordinary mismatch.
std::string mutexName(const char* directory, const char* name) {
    char out[1024] = {};
    const char* result = plinth::createMutexName(directory, name, out, sizeof out);
    return result ? result : "<null>";
}

std::string standardName(const char* name) {
    char out[1024] = {};
    const char* result = plinth::create_standard_mutex_name(name, out, sizeof out);
    return result ? result : "<null>";
}

std::string ownTemporaryDirectory() { return "/tmp/zorvik-" + std::to_string(geteuid()); }

TEST(PlinthLockPath, StandardNameJoinsTemporaryDirectoryIdentityAndHash) {
    ScratchDir scratch;
    // With an empty directory mutexName gives the bare hash, so the expected path is built here
    // with single slashes. The loop then shows that slashes at the end of TMPDIR don't change it.
    const std::string expected =
        scratch.path() + "/" + kProgramName + "/" + mutexName("", "comlog");
    for (const std::string& tmpdir :
         {scratch.path(), scratch.path() + "/", scratch.path() + "//"}) {
        SCOPED_TRACE(tmpdir);
        ScopedEnv env("TMPDIR", tmpdir.c_str());
        EXPECT_EQ(standardName("comlog"), expected);
    }
}

TEST(PlinthLockPath, HashIsStableFnv1aOfTheName) {
    // FNV-1a 64 of "a" is 0xaf63dc4c8601ec8c; a 32-bit word keeps its low half.
    const unsigned long expected = static_cast<unsigned long>(0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(mutexName("/d", "a"), "/d/" + std::to_string(expected));
}

TEST(PlinthLockPath, NamesAreStandardizedAsPathsBeforeHashing) {
    ScratchDir home;
    // HOME points to a known directory, so that "~" and "~/lock" can be compared with the full
    // paths they stand for.
    ScopedEnv env("HOME", home.path().c_str());
    const std::vector<std::vector<std::string>> sameLock = {
        {"a/b", "a//b", "a/./b", "a/b/", "./a/b"},
        {"/x/y", "//x/y/", "/x/./y//"},
        {home.path() + "/lock", "~/lock"},
        {home.path(), "~", "~/"},
    };
    for (const auto& group : sameLock) {
        for (const std::string& name : group) {
            SCOPED_TRACE(name);
            EXPECT_EQ(mutexName("/d", name.c_str()), mutexName("/d", group[0].c_str()));
        }
    }
    // Near misses that must keep separate locks: a relative and an absolute path, a dot inside a
    // component, and "~user", which isn't the caller's own home.
    const std::vector<std::string> distinct = {
        "comlog", "SelectNodesByXpath", "a/b", "/a/b", "~user/x", "a.b"};
    for (size_t i = 0; i < distinct.size(); ++i) {
        for (size_t j = i + 1; j < distinct.size(); ++j) {
            EXPECT_NE(mutexName("/d", distinct[i].c_str()), mutexName("/d", distinct[j].c_str()))
                << distinct[i] << " / " << distinct[j];
        }
    }
}

TEST(PlinthLockPath, MutexNameMustFitWithItsTerminator) {
    const std::string full = mutexName("/some/dir/", "comlog");
    ASSERT_EQ(full.rfind("/some/dir/", 0), 0u);
    // The buffer has room for the name and its NUL and nothing more. Told one byte less, the call
    // must return null rather than a shortened name, which could belong to another lock.
    std::vector<char> out(full.size() + 1);
    EXPECT_EQ(plinth::createMutexName("/some/dir/", "comlog", out.data(), out.size()), out.data());
    EXPECT_EQ(std::string(out.data()), full);
    EXPECT_EQ(plinth::createMutexName("/some/dir/", "comlog", out.data(), full.size()), nullptr);

    char buffer[64];
    EXPECT_EQ(plinth::createMutexName(nullptr, "a", buffer, sizeof buffer), nullptr);
    EXPECT_EQ(plinth::createMutexName("/d", nullptr, buffer, sizeof buffer), nullptr);
    EXPECT_EQ(plinth::createMutexName("/d", "a", nullptr, sizeof buffer), nullptr);
}

TEST(PlinthLockPath, StandardNameFailsWhenAPartDoesNotFit) {
    char out[1024];
    EXPECT_EQ(plinth::create_standard_mutex_name(nullptr, out, sizeof out), nullptr);
    EXPECT_EQ(plinth::create_standard_mutex_name("comlog", nullptr, sizeof out), nullptr);

    ScratchDir scratch;
    {
        ScopedEnv env("TMPDIR", scratch.path().c_str());
        EXPECT_EQ(plinth::create_standard_mutex_name("comlog", out, 8), nullptr);
    }
    // 1023 bytes fit the directory buffer, but not with the identity appended.
    const std::string longest = "/" + std::string(1022, 'x');
    // 1024 characters need 1025 bytes with the NUL, so this value is one byte too long for a
    // 1024-byte buffer even before anything is appended.
    const std::string tooLong = "/" + std::string(1023, 'x');
    for (const std::string& tmpdir : {longest, tooLong}) {
        ScopedEnv env("TMPDIR", tmpdir.c_str());
        EXPECT_EQ(plinth::create_standard_mutex_name("comlog", out, sizeof out), nullptr);
    }
}

struct AppendCase {
    const char* path;
    const char* more;
    const char* expected;
};

// Slashes at the joint shrink to one, while those inside the second part stay. An empty first part
// gets no slash, which would make the path absolute, and an empty second part still strips the
// slash at the end of the first.
TEST(PlinthLockPath, PathAppendPutsOneSlashBetweenComponents) {
    const AppendCase cases[] = {
        {"/tmp", "x", "/tmp/x"}, {"/tmp/", "x", "/tmp/x"}, {"/tmp//", "/x", "/tmp/x"},
        {"/", "x", "/x"},        {"", "x", "x"},           {"/tmp", "x/y", "/tmp/x/y"},
        {"rel", "//x", "rel/x"}, {"/tmp/", "", "/tmp"},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " + " + c.more);
        // PathAppend isn't told the size of the buffer and works to a fixed limit of 1024 bytes,
        // so the array must be that large.
        char path[1024];
        std::strcpy(path, c.path);
        EXPECT_TRUE(plinth::PathAppend(path, c.more));
        EXPECT_STREQ(path, c.expected);
    }
}

TEST(PlinthLockPath, PathAppendStopsAt1024Bytes) {
    char path[1024];
    const std::string base = "/" + std::string(999, 'd');  // 1000 bytes
    std::strcpy(path, base.c_str());
    // 1000 bytes, a slash, 23 more and the NUL make 1025; with 22 the sum is 1024 and fits.
    EXPECT_FALSE(plinth::PathAppend(path, std::string(23, 'm').c_str()));  // 1025 with the NUL

    std::strcpy(path, base.c_str());
    EXPECT_TRUE(plinth::PathAppend(path, std::string(22, 'm').c_str()));  // exactly 1024
    EXPECT_EQ(std::strlen(path), 1024u - 1);

    EXPECT_FALSE(plinth::PathAppend(nullptr, "x"));
    EXPECT_FALSE(plinth::PathAppend(path, nullptr));
}

TEST(PlinthLockPath, TemporaryDirectoryFromTmpdirWhenAbsolute) {
    char out[1024];
    {
        ScopedEnv env("TMPDIR", "/not/made/yet/");
        // An absolute TMPDIR that doesn't exist is returned as given, with its last slash. It has
        // 14 characters, so 14 bytes are too few and 15 are enough.
        EXPECT_STREQ(plinth::getTemporaryDirectoryPath(out, sizeof out), "/not/made/yet/");
        EXPECT_EQ(plinth::getTemporaryDirectoryPath(out, 14), nullptr);
        EXPECT_EQ(plinth::getTemporaryDirectoryPath(out, 15), out);
        EXPECT_EQ(plinth::getTemporaryDirectoryPath(nullptr, sizeof out), nullptr);
    }
    // A relative, empty or unset TMPDIR falls back to the user's own directory under /tmp. The
    // cast gives the three items one type, without which the list can't be deduced.
    for (const char* tmpdir : {"relative/dir", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(tmpdir ? tmpdir : "unset");
        ScopedEnv env("TMPDIR", tmpdir);
        ASSERT_EQ(plinth::getTemporaryDirectoryPath(out, sizeof out), out);
        EXPECT_EQ(std::string(out), ownTemporaryDirectory());
        struct stat info;
        ASSERT_EQ(lstat(out, &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, geteuid());
    }
}

// A shared TMPDIR (others may write it, as /tmp) gets a private subdirectory
// of this user; one planted there that is a link or writable by others is refused.
TEST(PlinthLockPath, SharedTmpdirGetsAPrivateSubdirectory) {
    ScratchDir scratch;
    // 01777 is the mode of /tmp: writable by everyone, with the sticky bit set.
    ASSERT_EQ(chmod(scratch.path().c_str(), 01777), 0);
    const std::string own = scratch.path() + "/zorvik-" + std::to_string(geteuid());
    char out[1024];
    // The first round creates the subdirectory and the second finds it there, so an existing one
    // with the right owner and mode must be accepted.
    for (const std::string& tmpdir : {scratch.path(), scratch.path() + "/"}) {
        ScopedEnv env("TMPDIR", tmpdir.c_str());
        ASSERT_EQ(plinth::getTemporaryDirectoryPath(out, sizeof out), out);
        EXPECT_EQ(std::string(out), own);
        struct stat info;
        ASSERT_EQ(lstat(own.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    ScopedEnv env("TMPDIR", scratch.path().c_str());
    EXPECT_EQ(standardName("comlog").rfind(own + "/" + kProgramName + "/", 0), 0u);

    ASSERT_EQ(chmod(own.c_str(), 0770), 0);  // others could squat or remove the locks
    EXPECT_EQ(plinth::getTemporaryDirectoryPath(out, sizeof out), nullptr);
    // The name has to be free before a link can take it. The link leads to a directory of this
    // same user, so being a link is what gets it refused.
    ASSERT_EQ(rmdir(own.c_str()), 0);
    ScratchDir elsewhere;
    ASSERT_EQ(symlink(elsewhere.path().c_str(), own.c_str()), 0);
    EXPECT_EQ(plinth::getTemporaryDirectoryPath(out, sizeof out), nullptr);
    EXPECT_EQ(plinth::create_standard_mutex_name("comlog", out, sizeof out), nullptr);
}

// What stands at the user's path before the call: nothing, a link, or a directory that belongs to
// the parent's user.
enum class Planted { kNothing, kSymlink, kOthersDirectory };

// Runs getTemporaryDirectoryPath as a user of its own, so that its
// /tmp/zorvik-<uid> is private to this test: 0 refused, 1 the expected path.
int temporaryDirectoryAsUser(uid_t uid, Planted planted, const std::string& linkTarget) {
    const std::string own = "/tmp/zorvik-" + std::to_string(uid);
    unlink(own.c_str());  // leftovers of an interrupted run
    rmdir(own.c_str());
    if (planted == Planted::kSymlink && symlink(linkTarget.c_str(), own.c_str()) != 0) return -1;
    if (planted == Planted::kOthersDirectory && mkdir(own.c_str(), 0700) != 0) return -1;
    // Changing the user can't be undone, so it happens in a child, which reports through its exit
    // code.
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, as after setuid the process no longer has the right to change it.
        // _exit skips the exit handlers and buffered output inherited from the parent. Code 3
        // means the change of user failed.
        if (setgid(uid) != 0 || setuid(uid) != 0) _exit(3);
        unsetenv("TMPDIR");
        char out[1024];
        const char* result = plinth::getTemporaryDirectoryPath(out, sizeof out);
        if (!result) _exit(0);
        struct stat info;
        const bool made = lstat(own.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
                          (info.st_mode & 0777) == 0700 && info.st_uid == uid;
        // Code 2 marks a path that was returned but is wrong, or a directory with the wrong type,
        // mode or owner.
        _exit(own == result && made ? 1 : 2);
    }
    int status = -1;
    waitpid(child, &status, 0);
    if (planted == Planted::kSymlink) {
        unlink(own.c_str());
    } else {
        rmdir(own.c_str());
    }
    // A child killed by a signal gives -1, so a crash isn't taken for the 0 of a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlinthLockPath, PerUserTemporaryDirectoryMustBeOwnAndNotALink) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as users of its own";
    ScratchDir target;
    // The link's target is open to everyone, so missing permissions can't be the reason for the
    // refusal.
    chmod(target.path().c_str(), 0777);
    // Each process takes three user ids in a row: process 123456 gets 3000000 + 23456 * 3 =
    // 3070368 and the next two. Runs at the same time thus stay apart unless their process ids are
    // equal modulo 100000.
    const uid_t base = 3000000 + static_cast<uid_t>(getpid() % 100000) * 3;
    EXPECT_EQ(temporaryDirectoryAsUser(base, Planted::kNothing, ""), 1);
    EXPECT_EQ(temporaryDirectoryAsUser(base + 1, Planted::kSymlink, target.path()), 0);
    // This directory has the right mode, 0700, but belongs to root, so the owner alone decides.
    EXPECT_EQ(temporaryDirectoryAsUser(base + 2, Planted::kOthersDirectory, ""), 0);
}

TEST(PlinthLockPath, HostIdentityIsTheExecutableName) {
    char out[64];
    EXPECT_STREQ(plinth::getBundleId(out, sizeof out), kProgramName);
    EXPECT_EQ(plinth::getBundleId(out, sizeof kProgramName), out);
    EXPECT_EQ(plinth::getBundleId(out, sizeof kProgramName - 1), nullptr);
    EXPECT_EQ(plinth::getBundleId(nullptr, sizeof out), nullptr);
}

}  // namespace
