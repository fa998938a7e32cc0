// The settings file's "logging" dictionary applied to a settings record:
// the keys in their order, and the rules that make reading fail or stop.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "bplist_builder.h"
#include "comlog_test_util.h"
#include "scratch_dir.h"
#include "zorvik/comlog.hpp"

namespace {

using comlog_test::TempDir;
using Keys = std::vector<std::pair<std::string, std::string>>;

const char kDefaultPath[] = "/var/log/default.log";

// The memset clears every byte, including those behind the string terminators, so tests can
// compare whole records with memcmp. The maxsize value is 25 * 1024 * 1024 = 26214400.
tagAPPLOGGER_INFO_t defaults() {
    tagAPPLOGGER_INFO_t record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.path, kDefaultPath);
    std::strcpy(record.level, "e");
    record.maxsize = 26214400;
    record.rotation = 2;
    return record;
}

// rootBody goes in unescaped, so a caller can pass elements of any type, or nothing at all.
std::string xmlSettings(const std::string& rootBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + rootBody +
           "</dict></plist>\n";
}

// Keys is a vector, so the file holds the keys in the order given. Every value becomes a string
// element, numbers too: maxsize 4096 reaches the reader as text. Nothing is escaped, so values
// must avoid XML's special characters.
std::string xmlLogging(const Keys& keys) {
    std::string body = "<key>logging</key><dict>";
    for (const auto& key : keys)
        body += "<key>" + key.first + "</key><string>" + key.second + "</string>";
    return xmlSettings(body + "</dict>");
}

class ComlogSettings : public ::testing::Test {
protected:
    // Writes content as the settings file and applies it to a default record.
    bool read(const std::string& content) {
        comlog_test::writeFile(path(), content);
        // record_ is not reset here, so a second read in the same test starts from what the first
        // one left.
        return readLogInfoWithFile(path().c_str(), &record_);
    }
    // Returns a temporary: the pointer from path().c_str() lasts until the end of the full
    // expression, long enough for a call but not to be stored.
    std::string path() const { return dir_ / "plinth.plist"; }
    // By value: the packed record's numbers are not aligned for a reference.
    unsigned long long maxsize() const { return record_.maxsize; }
    int rotation() const { return record_.rotation; }

    TempDir dir_;
    tagAPPLOGGER_INFO_t record_ = defaults();
};

// A missing file counts as success, and the memcmp shows that not one byte of the record was
// touched.
TEST_F(ComlogSettings, MissingFileKeepsTheDefaults) {
    EXPECT_TRUE(readLogInfoWithFile((dir_ / "absent.plist").c_str(), &record_));
    const tagAPPLOGGER_INFO_t expected = defaults();
    EXPECT_EQ(std::memcmp(&record_, &expected, sizeof record_), 0);
}

// A key the reader does not know is passed over without making the read fail.
TEST_F(ComlogSettings, EveryKeyApplied) {
    const std::string logPath = dir_ / "logs/app.log";
    ASSERT_TRUE(read(xmlLogging({{"level", "d"},
                                 {"AppId", "com.example.tool"},
                                 {"path", logPath},
                                 {"maxsize", "4096"},
                                 {"rotation", "5"},
                                 {"FieldSep", "||"},
                                 {"RecordSep", ";"},
                                 {"ignored", "x"}})));
    EXPECT_STREQ(record_.level, "d");
    EXPECT_STREQ(record_.AppId, "com.example.tool");
    EXPECT_EQ(record_.path, logPath);
    EXPECT_EQ(maxsize(), 4096u);
    EXPECT_EQ(rotation(), 5);
    EXPECT_STREQ(record_.FieldSep, "||");
    EXPECT_STREQ(record_.RecordSep, ";");
}

TEST_F(ComlogSettings, LevelAloneLeavesTheRestAlone) {
    ASSERT_TRUE(read(xmlLogging({{"level", "d"}})));
    tagAPPLOGGER_INFO_t expected = defaults();
    // "d" has the same length as "e", so the expected record differs from the defaults in one
    // byte. Stray bytes left behind the terminator by the reader would fail the memcmp.
    std::strcpy(expected.level, "d");
    EXPECT_EQ(std::memcmp(&record_, &expected, sizeof record_), 0);
}

// Stopping still returns true. The level, which comes before the path, is applied, while maxsize
// stays at 26214400 instead of becoming 4096.
TEST_F(ComlogSettings, PathEqualToTheCurrentOneStopsTheReading) {
    ASSERT_TRUE(read(xmlLogging({{"level", "i"},
                                 {"path", kDefaultPath},
                                 {"maxsize", "4096"},
                                 {"rotation", "7"},
                                 {"FieldSep", "|"},
                                 {"RecordSep", ";"}})));
    EXPECT_STREQ(record_.level, "i");
    EXPECT_EQ(maxsize(), 26214400u);
    EXPECT_EQ(rotation(), 2);
    EXPECT_STREQ(record_.FieldSep, "");
    EXPECT_STREQ(record_.RecordSep, "");
}

TEST_F(ComlogSettings, TildeExpandsToTheHomeDirectory) {
    // HOME points at the temporary directory so that the expanded path is known. The maxsize of
    // 100 shows that reading goes on when the path does change.
    ScopedEnv home("HOME", dir_.path().c_str());
    ASSERT_TRUE(read(xmlLogging({{"path", "~/logs/app.log"}, {"maxsize", "100"}})));
    EXPECT_EQ(record_.path, dir_ / "logs/app.log");
    EXPECT_EQ(maxsize(), 100u);
}

TEST_F(ComlogSettings, ValuesThatAreAcceptedAtTheEdge) {
    struct Case {
        Keys keys;
        unsigned long long maxsize;
        int rotation;
    };
    // Each path differs from the default, or reading would stop before the number. Blanks around
    // the digits are accepted, maxsize reaches 2^64 - 1, and rotation may be negative and reaches
    // 2^31 - 1. The field a case does not set is expected at its default.
    const Case cases[] = {
        {{{"path", "/p.log"}, {"maxsize", " 4096 "}}, 4096, 2},
        {{{"path", "/p.log"}, {"maxsize", "18446744073709551615"}}, 18446744073709551615ULL, 2},
        {{{"path", "/p.log"}, {"rotation", "-1"}}, 26214400, -1},
        {{{"path", "/p.log"}, {"rotation", "2147483647"}}, 26214400, 2147483647},
    };
    for (const Case& c : cases) {
        // Without this reset the second case would find /p.log already in the record, stop there
        // and still show the first case's 4096.
        record_ = defaults();
        EXPECT_TRUE(read(xmlLogging(c.keys))) << c.keys.back().second;
        EXPECT_EQ(maxsize(), c.maxsize);
        EXPECT_EQ(rotation(), c.rotation);
    }
    record_ = defaults();
    const std::string longestLevel(63, 'd'), longestAppId(127, 'a'),
        longestPath = "/" + std::string(258, 'p');
    // These are the longest values accepted: 63 for level, 127 for AppId, 1 + 258 = 259 for path
    // and 2 for each separator. One character more in any of them is refused in
    // UnusableFilesAndValuesFail.
    EXPECT_TRUE(read(xmlLogging({{"level", longestLevel},
                                 {"AppId", longestAppId},
                                 {"path", longestPath},
                                 {"FieldSep", "ab"},
                                 {"RecordSep", "cd"}})));
    EXPECT_EQ(record_.level, longestLevel);
    EXPECT_EQ(std::string(record_.AppId), longestAppId);
    EXPECT_EQ(record_.path, longestPath);
}

TEST_F(ComlogSettings, UnusableFilesAndValuesFail) {
    const std::string tooLongPath = "/" + std::string(259, 'p');
    // The number and separator cases give /p.log first so that reading gets past the path to the
    // bad value. The last case needs its explicit length of 3, because its first byte is zero and
    // a plain C string would come out empty.
    const std::string cases[] = {
        xmlSettings(""),                                      // no "logging"
        xmlSettings("<key>logging</key><string>d</string>"),  // not a dictionary
        xmlLogging({{"level", std::string(64, 'd')}}),
        xmlLogging({{"AppId", std::string(128, 'a')}}),
        xmlLogging({{"path", "relative/app.log"}}),
        xmlLogging({{"path", ""}}),
        xmlLogging({{"path", tooLongPath}}),
        xmlLogging({{"path", "/p.log"}, {"maxsize", "10x"}}),
        xmlLogging({{"path", "/p.log"}, {"maxsize", "-1"}}),
        xmlLogging({{"path", "/p.log"}, {"rotation", "2147483648"}}),
        xmlLogging({{"path", "/p.log"}, {"FieldSep", "abc"}}),
        xmlLogging({{"path", "/p.log"}, {"RecordSep", "abc"}}),
        xmlSettings("<key>logging</key><dict><key>level</key><integer>4</integer></dict>"),
        xmlSettings("<key>logging</key><dict><key>path</key><true/></dict>"),
        "<?xml version=\"1.0\"?><plist><array><string>x</string></array></plist>",
        "<?xml version=\"1.0\"?><plist><dict><key>logging</key>",  // cut short
        std::string("\x00\x01\x02", 3),
    };
    for (const std::string& content : cases) {
        // A case that fails on maxsize leaves /p.log in the record. Without the reset, the next
        // case would stop at that equal path and return true.
        record_ = defaults();
        EXPECT_FALSE(read(content)) << content;
    }
}

// Nothing is rolled back, so a caller that wants the old record after a failure must keep its own
// copy.
TEST_F(ComlogSettings, AFailureKeepsTheKeysAppliedBeforeIt) {
    EXPECT_FALSE(read(xmlLogging({{"level", "d"}, {"path", "/p.log"}, {"maxsize", "10x"}})));
    EXPECT_STREQ(record_.level, "d");
    EXPECT_STREQ(record_.path, "/p.log");
}

TEST_F(ComlogSettings, BinaryPropertyListsWorkToo) {
    ASSERT_TRUE(read(comlog_test::binaryLoggingSettings(
        {{"level", "d"}, {"path", "/bin.log"}, {"maxsize", "4096"}})));
    EXPECT_STREQ(record_.level, "d");
    EXPECT_STREQ(record_.path, "/bin.log");
    EXPECT_EQ(maxsize(), 4096u);
    record_ = defaults();
    // The rules on values do not depend on the format: a relative path fails here as it does in
    // XML.
    EXPECT_FALSE(read(comlog_test::binaryLoggingSettings({{"path", "relative"}})));
}

TEST_F(ComlogSettings, FilesAboveOneMegabyteAreRefused) {
    const std::string settings = xmlLogging({{"level", "d"}});
    const size_t limit = 1024 * 1024;
    // Newlines after the closing tag are legal XML, so this file of exactly 1048576 bytes and the
    // refused one below differ only by one byte of padding.
    EXPECT_TRUE(read(settings + std::string(limit - settings.size(), '\n')));
    EXPECT_STREQ(record_.level, "d");
    // Back to level "e", so the last check can show that the refused file applied nothing.
    record_ = defaults();
    EXPECT_FALSE(read(settings + std::string(limit - settings.size() + 1, '\n')));
    EXPECT_STREQ(record_.level, "e");
}

// The parsed file is kept between calls; whatever changes it must show at once.
TEST_F(ComlogSettings, EveryChangeOfTheFileShowsAtTheNextRead) {
    const std::string first = xmlLogging({{"level", "d"}, {"AppId", "first"}});
    const std::string second = xmlLogging({{"level", "i"}, {"AppId", "other"}});
    // Both texts have the same length, so a change cannot be noticed by the file's size alone.
    ASSERT_EQ(first.size(), second.size());
    comlog_test::writeFile(path(), first);
    // Only a file whose last change lies a while back is kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_TRUE(readLogInfoWithFile(path().c_str(), &record_));
    ASSERT_STREQ(record_.AppId, "first");
    // The file has not changed since the last call, so a kept parse may answer here and must give
    // the same values.
    ASSERT_TRUE(readLogInfoWithFile(path().c_str(), &record_));
    ASSERT_STREQ(record_.AppId, "first");

    // Rewritten in place with the same size, at once.
    comlog_test::writeFile(path(), second);
    record_ = defaults();
    ASSERT_TRUE(readLogInfoWithFile(path().c_str(), &record_));
    EXPECT_STREQ(record_.AppId, "other");
    EXPECT_STREQ(record_.level, "i");

    // Replaced by another file, then made unusable, then removed.
    const std::string replacement = dir_ / "replacement.plist";
    comlog_test::writeFile(replacement, first);
    // The rename puts a different file of the same size under the same path. The record still says
    // "other", so "first" can only come from the new content.
    ASSERT_EQ(rename(replacement.c_str(), path().c_str()), 0);
    ASSERT_TRUE(readLogInfoWithFile(path().c_str(), &record_));
    EXPECT_STREQ(record_.AppId, "first");
    comlog_test::writeFile(path(), xmlLogging({{"path", "relative.log"}}));
    EXPECT_FALSE(readLogInfoWithFile(path().c_str(), &record_));
    ASSERT_EQ(unlink(path().c_str()), 0);
    // With a fresh record, the empty AppId checked below shows that nothing kept from the removed
    // file is applied.
    record_ = defaults();
    EXPECT_TRUE(readLogInfoWithFile(path().c_str(), &record_));
    EXPECT_STREQ(record_.AppId, "");
}

TEST_F(ComlogSettings, BadArguments) {
    EXPECT_FALSE(readLogInfoWithFile(nullptr, &record_));
    EXPECT_FALSE(readLogInfoWithFile(path().c_str(), nullptr));
    EXPECT_FALSE(read_loginfo_from(nullptr, &record_));
    EXPECT_FALSE(read_loginfo_from(path().c_str(), nullptr));
    // The byte 0xFF never occurs in UTF-8. An absent file alone would return true, so it is the
    // name that makes this fail.
    EXPECT_FALSE(readLogInfoWithFile("/tmp/not-utf8-\xFF.plist", &record_));
    EXPECT_FALSE(readLogInfoWithFile(dir_.path().c_str(), &record_));  // a directory
    EXPECT_EQ(getObjectValueFromDictionary(nullptr, "logging"), nullptr);
    comlog_test::writeFile(path(), xmlLogging({{"level", "d"}}));
    EXPECT_TRUE(read_loginfo_from(path().c_str(), &record_));
    EXPECT_STREQ(record_.level, "d");
}

}  // namespace
