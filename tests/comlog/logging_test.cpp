// The log call through the real route, read back with LogCapture.
#include <gtest/gtest.h>

#include <wchar.h>

#include <atomic>
#include <iterator>
#include <set>
#include <thread>

#include "log_capture.h"
#include "zorvik/comlog.hpp"

namespace {

TEST(ComlogLogging, RecordCarriesCallSiteCodeAndMessage) {
    LogCapture capture;
    // The logging call must stay on the very next line, or the expected number no longer matches
    // its __LINE__.
    const unsigned int line = __LINE__ + 1;
    logging(__FILE__, line, 'e', 3, "LoadXMLData() failed. size[%d] name[%s]", 12, "cmd");
    const std::vector<LogRecord> records = capture.take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, 'e');
    EXPECT_EQ(records[0].code, 3u);
    EXPECT_EQ(records[0].file, __FILE__);
    EXPECT_EQ(records[0].line, line);
    EXPECT_EQ(records[0].component, "comlib");
    EXPECT_EQ(records[0].message, "LoadXMLData() failed. size[12] name[cmd]");
    EXPECT_EQ(records[0].time.size(), 23u);  // YYYY-MM-DD HH:MM:SS.mmm
    EXPECT_TRUE(capture.take().empty());     // take() forgets
}

// Passes text with tabs, line breaks, backslashes, control bytes and UTF-8 through the log and
// expects it back byte for byte.
TEST(ComlogLogging, SeparatorsInsideMessagesSurviveTheRoundTrip) {
    LogCapture capture;
    const std::string awkward[] = {
        "tab\there",         "line\nbreak",  "back\\slash",
        "literal \\n stays", "cr\r\x01\x7f", "\xC3\xA9t\xC3\xA9",
    };
    for (const std::string& message : awkward)
        logging(__FILE__, __LINE__, 'd', 0, "%s", message.c_str());
    for (const std::string& message : awkward) EXPECT_TRUE(capture.has('d', message)) << message;
    // The count is checked as well as the contents: a line break that was not escaped could split
    // one message into two records.
    EXPECT_EQ(capture.take().size(), std::size(awkward));
}

TEST(ComlogLogging, EveryLevelPassesWithTheCapturesVerboseLevel) {
    LogCapture capture;
    logging(__FILE__, __LINE__, 'e', 1, "failure");
    logging(__FILE__, __LINE__, 'i', 0, "note");
    logging(__FILE__, __LINE__, 'd', 0, "detail");
    EXPECT_TRUE(capture.has('e', "failure"));
    EXPECT_TRUE(capture.has('i', "note"));
    EXPECT_TRUE(capture.has('d', "detail"));
    // The message was logged at 'd', so asking for it at 'e' must fail: has() compares the level
    // together with the text.
    EXPECT_FALSE(capture.has('e', "detail"));
}

TEST(ComlogLogging, FormatThatFailsDropsTheMessage) {
    LogCapture capture;
    // In the C locale a wide character beyond ASCII cannot be converted.
    const wchar_t unconvertible[] = {static_cast<wchar_t>(0x20AC), 0};
    logging(__FILE__, __LINE__, 'e', 0, "euro %ls", unconvertible);
    // A null message is dropped just like one whose formatting fails, so only "after" remains,
    // which also shows that logging goes on working after both.
    output_logging(__FILE__, __LINE__, 'e', 0, nullptr);
    logging(__FILE__, __LINE__, 'e', 0, "after");
    const std::vector<LogRecord> records = capture.take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "after");
}

TEST(ComlogLogging, MessagesOfAnyLengthArriveWhole) {
    LogCapture capture;
    // The lengths crowd around 512, where a message with its NUL stops fitting a buffer of that
    // size: 511 characters need 512 bytes, 512 need 513.
    const size_t lengths[] = {0, 510, 511, 512, 513, 5000};
    for (size_t length : lengths) {
        // One formatted argument at the end: the long path formats twice.
        const std::string body(length > 0 ? length - 1 : 0, 'x');
        logging(__FILE__, __LINE__, 'e', 0, "%s%d", body.c_str(), 7);
    }
    const std::vector<LogRecord> records = capture.take();
    ASSERT_EQ(records.size(), std::size(lengths));
    for (size_t i = 0; i < records.size(); ++i) {
        // Length 0 still logs the digit 7, so its message has one character. For 511 the expected
        // text is 510 letters and the digit.
        const size_t length = lengths[i] > 0 ? lengths[i] : 1;
        EXPECT_EQ(records[i].message, std::string(length - 1, 'x') + "7");
    }
}

TEST(ComlogLogging, OutputLoggingDeliversAPreformattedMessage) {
    LogCapture capture;
    // The text is already complete, so its percent signs must arrive as they are. Formatting it
    // again would look for an argument to %s that was never passed.
    output_logging("some/file.cpp", 77, 'i', 9, "100% literal %s");
    const std::vector<LogRecord> records = capture.take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "100% literal %s");
    EXPECT_EQ(records[0].file, "some/file.cpp");
    EXPECT_EQ(records[0].line, 77u);
    EXPECT_EQ(records[0].code, 9u);
}

// The first log calls of this process come from eight threads at once:
// the plug-in is loaded while they race, and no record may be lost or torn.
TEST(ComlogLogging, EightThreadsAtOnceLoseNothing) {
    // Created before the threads start and read after they are joined, so the capture covers the
    // whole run.
    LogCapture capture;
    const int kThreads = 8, kRecords = 250;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread counts itself and then yields until all eight have arrived, so that
            // their first log calls fall as close together as possible.
            ++ready;
            while (ready.load() < kThreads) std::this_thread::yield();
            for (int i = 0; i < kRecords; ++i) {
                // The thread number is captured by value because the loop goes on changing its own
                // t. It makes the 8 * 250 = 2000 messages distinct.
                logging(__FILE__, __LINE__, 'e', static_cast<unsigned>(t), "thread %d record %d", t,
                        i);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kRecords; ++i) {
            expected.insert("thread " + std::to_string(t) + " record " + std::to_string(i));
        }
    }
    const std::vector<LogRecord> records = capture.take();
    std::set<std::string> seen;
    for (const LogRecord& record : records) seen.insert(record.message);
    // A set hides duplicates, so the number of records is compared too: a message delivered twice
    // would pass the comparison of the sets but not this one.
    EXPECT_EQ(records.size(), expected.size());
    EXPECT_EQ(seen, expected);
}

}  // namespace
