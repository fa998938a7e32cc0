// The document end probe XMLParseExec: whether the root element closes, where,
// and what it logs on the way.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "zorvik/zorvik.h"

namespace {

// What one XMLParseExec call gave back: its result and its three out-parameters.
struct ProbeResult {
    unsigned int code;
    bool closed;
    unsigned long line;
    unsigned long column;
};

// The out-parameters start as sentinels, so that untouched ones show.
constexpr unsigned long kUntouched = 4242;

// Passes the size explicitly, so the bytes may hold NULs. The starting code 99 is none of the
// codes the tests expect.
ProbeResult probe(const std::string& bytes) {
    ProbeResult r{99, false, kUntouched, kUntouched};
    r.code = XMLParseExec(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                          &r.closed, &r.line, &r.column);
    return r;
}

// Code 0 means that the root closes, 6 that it opens but does not close properly, and 1 that no
// root element was found. The line is compared for code 0 only.
struct Case {
    const char* name;
    std::string bytes;
    unsigned int code;
    unsigned long line;  // of the root's end, for code 0
};

// googletest calls this to describe a parameter. Without it a failing case would be shown as a
// dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class HandleProbe : public ::testing::TestWithParam<Case> {};

TEST_P(HandleProbe, ReportsWhetherAndWhereTheRootCloses) {
    LogCapture log;
    const Case& c = GetParam();
    const ProbeResult r = probe(c.bytes);
    EXPECT_EQ(r.code, c.code);
    if (c.code == 0) {
        EXPECT_TRUE(r.closed);
        EXPECT_EQ(r.line, c.line);
        // The column is only required to be set, as the table gives no expected value for it.
        EXPECT_NE(r.column, 0u);
    } else {
        // When the root does not close, line and column keep their sentinels, so a caller must
        // look at the code before using them.
        EXPECT_EQ(r.line, kUntouched);
        EXPECT_EQ(r.column, kUntouched);
    }
    // Bad XML is an answer, not a failure: nothing is logged above level 'd'.
    for (const LogRecord& record : log.take()) EXPECT_EQ(record.level, 'd') << record.message;
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, HandleProbe,
    ::testing::Values(
        Case{"OneLine", "<cmd><a/></cmd>", 0, 1},
        Case{"FollowedByBytes", std::string("<cmd><a/></cmd>\x00\xff\x10", 18), 0, 1},
        Case{"FollowedByNonXmlBytes", std::string("<cmd><a/></cmd>\xff\x00\x10", 18), 0, 1},
        Case{"FollowedByASecondElement", "<cmd><a/></cmd><cmd></cmd>", 0, 1},
        Case{"DeclarationAndLaterLines", "<?xml version=\"1.0\"?>\n<cmd>\n<a/>\n</cmd>\nxy", 0, 4},
        Case{"NestedElementOfTheSameName", "<cmd><cmd></cmd>\n</cmd>", 0, 2},
        Case{"PrefixedRoot", "<p:cmd xmlns:p=\"urn:p\"><p:a/></p:cmd>", 0, 1},
        Case{"TextBreaksOff", "<cmd><a>some text", 6, 0},
        Case{"MalformedInsideTheRoot", "<cmd><a></b></cmd>", 6, 0}, Case{"Empty", "", 1, 0},
        Case{"NotXml", "just some words", 1, 0}),
    [](const ::testing::TestParamInfo<Case>& each) { return std::string(each.param.name); });

TEST(HandleProbeLog, ParseErrorsAreLoggedAtLevelD) {
    LogCapture log;
    // The stray byte behind the root is an error to the parser, and it is logged, but the probe
    // still answers 0 because the root had closed by then.
    EXPECT_EQ(probe("<cmd></cmd>\xff").code, 0u);
    EXPECT_TRUE(log.has('d', "NSXMLParser parseErrorOccurred[5]"));
    EXPECT_TRUE(log.has('d', "NSXMLParser DocumentEndError[5]"));
    // Empties the capture, so that the checks on the next probe cannot be met by records of this
    // one.
    log.take();

    EXPECT_EQ(probe("").code, 1u);
    EXPECT_TRUE(log.has('d', "NSXMLParser parseErrorOccurred[4]"));
    EXPECT_TRUE(log.has('d', "NSXMLParser DocumentEndError[4]"));
    log.take();

    // A document that ends cleanly logs nothing.
    EXPECT_EQ(probe("<cmd/>").code, 0u);
    EXPECT_TRUE(log.take().empty());
}

// Each parse error also gets libxml2's words and place at level 'd', after the
// record of its code; the first is where the text went wrong.
TEST(HandleProbeLog, ParseErrorsSayWhereAndWhy) {
    struct ErrorCase {
        std::string bytes;
        unsigned int code;
        const char* first;  // the first such record holds this
    };
    // 300 open elements go past libxml2's default nesting limit of 256, so the depth error comes
    // before the missing end tags can matter.
    std::string deep = "<cmd>";
    for (int i = 0; i < 300; ++i) deep += "<a>";
    // The columns can be counted by hand. In the first case the end tag of b fills columns 9 to 12
    // and the error is placed right after it, at 13. In the third, the unquoted value itself
    // stands at column 11.
    const ErrorCase cases[] = {
        {"<cmd><a></b></cmd>", 6,
         "XML parse error at line 1, column 13: Opening and ending tag mismatch: a line 1 and b"},
        {"<cmd>\n  <a>&bogus;</a></cmd>", 6,
         "XML parse error at line 2, column 13: Entity 'bogus' not defined"},
        {"<cmd><a x=1/></cmd>", 6,
         "XML parse error at line 1, column 11: AttValue: \" or ' expected"},
        {deep, 6, "Excessive depth in document"},
    };
    for (const ErrorCase& c : cases) {
        LogCapture log;
        EXPECT_EQ(probe(c.bytes).code, c.code) << c.bytes;
        // Taken as one list because the order counts: each place record is checked against the
        // record just before it.
        const std::vector<LogRecord> records = log.take();
        std::vector<std::string> places;
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].message.rfind("XML parse error at line ", 0) != 0) continue;
            EXPECT_EQ(records[i].level, 'd');
            places.push_back(records[i].message);
            // Right behind the record of the error's code.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(records[i - 1].message.rfind("NSXMLParser parseErrorOccurred[", 0), 0u);
        }
        // Must be an ASSERT, as front() on an empty vector is undefined.
        ASSERT_FALSE(places.empty()) << c.bytes;
        // Only the first place is compared, since one mistake can make the parser report further
        // errors behind it.
        EXPECT_NE(places.front().find(c.first), std::string::npos) << places.front();
    }
}

// Application data behind a closed root is the container's normal case: the
// parser's error is recorded by its code only, never as a fault of the text.
TEST(HandleProbeLog, ApplicationDataIsNoParseErrorOfTheText) {
    // One case goes on with a byte that is no valid XML, the other with plain text and a second
    // end tag of the root.
    for (const std::string bytes : {"<cmd></cmd>\n\xff", "<cmd><a/></cmd>DATA</cmd>"}) {
        LogCapture log;
        EXPECT_EQ(probe(bytes).code, 0u) << bytes;
        bool coded = false;
        for (const LogRecord& record : log.take()) {
            EXPECT_EQ(record.message.rfind("XML parse error at line ", 0), std::string::npos)
                << record.message;
            coded = coded || record.message.rfind("NSXMLParser parseErrorOccurred[", 0) == 0;
        }
        // The code record must be there. Otherwise the check above would also pass if the parser
        // had reported nothing at all.
        EXPECT_TRUE(coded) << bytes;
    }
}

TEST(HandleProbeLog, ABufferTooLargeForTheParserIsRefused) {
    LogCapture log;
    // Only 7 bytes stand behind this pointer, while the call below claims 2^31, one more than a
    // 32-bit int can hold. Reading by the claimed size would run far past the array.
    const unsigned char data[] = "<cmd/>";
    bool closed = false;
    unsigned long line = kUntouched;
    unsigned long column = kUntouched;
    // The size is refused before a byte is read.
    EXPECT_EQ(XMLParseExec(data, 0x80000000ul, &closed, &line, &column), 1u);
    EXPECT_TRUE(log.has('e', "[NSXMLParser initWithData:] failed. "));
    EXPECT_EQ(line, kUntouched);
}

// Eight threads make 200 probes each. The parity of i + t lets neighbouring threads start on
// different inputs, so that state shared between probes would show as a wrong code or line.
TEST(HandleProbeThreads, ConcurrentProbesAreIndependent) {
    const std::string closed = "<cmd><a x=\"1\">text</a></cmd>\x01\x02";
    const std::string open = "<cmd><a x=\"1\">text";
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while the threads run. The strings
        // and the counter may be captured by reference, as the threads are joined before these go
        // out of scope.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const bool even = (i + t) % 2 == 0;
                const ProbeResult r = probe(even ? closed : open);
                if (r.code != (even ? 0u : 6u) || (even && (!r.closed || r.line != 1))) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Formats with %p, so that the expected text shows a null pointer the way the platform's printf
// does.
std::string pointerText(const void* p) {
    char text[64];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

TEST(HandleProbeLog, NullPointersAreBadParametersAndNothingIsWritten) {
    LogCapture log;
    const unsigned char data[] = "<cmd/>";
    bool closed = false;
    unsigned long line = kUntouched;
    unsigned long column = kUntouched;
    struct Args {
        const unsigned char* data;
        bool* closed;
        unsigned long* line;
        unsigned long* column;
    };
    // Each case leaves out exactly one pointer, so every one of the four checks is needed to pass.
    const Args cases[] = {{nullptr, &closed, &line, &column},
                          {data, nullptr, &line, &column},
                          {data, &closed, nullptr, &column},
                          {data, &closed, &line, nullptr}};
    for (const Args& a : cases) {
        EXPECT_EQ(XMLParseExec(a.data, 6, a.closed, a.line, a.column), 2u);
        // The record names the column before the line, the reverse of the parameter order, and
        // shows the address of closed under isExistAppData.
        const std::string expected = "bad parameter. pData[" + pointerText(a.data) +
                                     "] isExistAppData[" + pointerText(a.closed) +
                                     "] finishedColumn[" + pointerText(a.column) +
                                     "] finishedLine[" + pointerText(a.line) + "]";
        EXPECT_TRUE(log.has('e', expected)) << expected;
        log.take();
    }
    // The variables are shared by all four cases, so checking once here shows that none of the
    // calls wrote to them.
    EXPECT_FALSE(closed);
    EXPECT_EQ(line, kUntouched);
    EXPECT_EQ(column, kUntouched);
}

}  // namespace
