// The container format: XML text up to the first "</cmd>", then application data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "log_capture.h"
#include "zorvik/zorvik.h"

namespace {

// The pointer borrows the string's storage, so the string must outlive every use of it. An empty
// string still gives a non-null pointer, which keeps the empty case apart from the null one.
const unsigned char* bytesOf(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(HandleFindApplicationData, GivesTheOffsetBehindTheFirstMarker) {
    struct Case {
        std::string bytes;
        unsigned long expected;
    };
    // The result is the marker's position plus its 6 bytes: in "<cmd></cmd>" it starts at 5,
    // giving 11. An embedded NUL counts as a byte like the others, so the sixth row gives 6 + 6 =
    // 12. The match is byte for byte: other case, a blank before '>' or a prefix means no marker,
    // reported as 0.
    const Case cases[] = {
        {"", 0},
        {"</cmd", 0},
        {"</cmd>", 6},
        {"<cmd></cmd>", 11},
        {"<cmd></cmd>xx</cmd>", 11},
        {std::string("<cmd>\0</cmd>", 12), 12},
        {"<a></a>", 0},
        {"</CMD> </cmd >", 0},
        {"<x:cmd></x:cmd>", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findApplicationData(bytesOf(c.bytes), c.bytes.size()), c.expected) << c.bytes;
    // The marker must lie wholly inside the given size.
    EXPECT_EQ(findApplicationData(bytesOf("<cmd></cmd>"), 10), 0u);
    EXPECT_EQ(findApplicationData(nullptr, 20), 0u);
}

// Makes one split and owns its two buffers. The members start at 99 and 4242 so that a value the
// call did not write stands out in a check.
struct Split {
    unsigned int code = 99;
    char* xml = nullptr;
    unsigned long xmlSize = 4242;
    unsigned char* appData = nullptr;
    unsigned long appDataSize = 4242;

    explicit Split(const std::string& bytes) {
        code = DivideXMLandAppData(bytesOf(bytes), bytes.size(), &xml, &xmlSize, &appData,
                                   &appDataSize);
    }
    // Both buffers come from the C allocator and are released separately. After a failed split
    // they are null, which free() ignores.
    ~Split() {
        std::free(xml);
        std::free(appData);
    }
    // Reads up to the NUL, so this also relies on the terminator behind the XML part; appBytes()
    // goes by the size instead, because application data may hold NUL bytes.
    std::string xmlText() const { return xml != nullptr ? std::string(xml) : "(null)"; }
    std::string appBytes() const {
        return std::string(reinterpret_cast<const char*>(appData), appDataSize);
    }
};

TEST(HandleDivide, CutsBehindTheFirstMarker) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string xml;
        std::string appData;
    };
    // The cut follows the bytes, not the XML structure. In the nested case it falls after 5 + 5 +
    // 6 = 16 bytes, which leaves an XML part whose outer cmd is not closed, and the split still
    // reports 0.
    const Case cases[] = {
        {"a line break and 4 bytes", "<cmd><a/></cmd>\nABCD", "<cmd><a/></cmd>", "\nABCD"},
        {"binary bytes", std::string("<cmd/></cmd>\x00\xff", 14), "<cmd/></cmd>",
         std::string("\x00\xff", 2)},
        {"application data holding the marker", "<cmd></cmd>x</cmd>y", "<cmd></cmd>", "x</cmd>y"},
        {"a nested cmd", "<cmd><cmd></cmd><a/></cmd>", "<cmd><cmd></cmd>", "<a/></cmd>"},
        {"a marker in a comment", "<cmd><!-- </cmd> --></cmd>", "<cmd><!-- </cmd>", " --></cmd>"},
        {"a marker in CDATA", "<cmd><![CDATA[</cmd>]]></cmd>", "<cmd><![CDATA[</cmd>", "]]></cmd>"},
    };
    for (const Case& c : cases) {
        const Split s(c.bytes);
        // Fatal, because a failed split leaves null buffers that the checks below would read.
        ASSERT_EQ(s.code, 0u) << c.what;
        EXPECT_EQ(s.xmlText(), c.xml) << c.what;
        EXPECT_EQ(s.xmlSize, c.xml.size()) << c.what;
        EXPECT_EQ(s.appBytes(), c.appData) << c.what;
    }
}

TEST(HandleDivide, AContainerEndingWithTheMarkerHasNoApplicationData) {
    const Split s("<?xml version=\"1.0\"?>\n<cmd>\n  <a/>\n</cmd>");
    EXPECT_EQ(s.code, 0u);
    EXPECT_EQ(s.xmlText(), "<?xml version=\"1.0\"?>\n<cmd>\n  <a/>\n</cmd>");
    // The reported size leaves out the terminator, so the buffer is one byte longer than xmlSize.
    EXPECT_EQ(s.xml[s.xmlSize], '\0');
    EXPECT_EQ(s.appData, nullptr);
    EXPECT_EQ(s.appDataSize, 0u);
}

TEST(HandleDivide, FailuresLeaveNoBuffers) {
    struct Case {
        const char* what;
        std::string bytes;
        unsigned int code;
        const char* message;  // at level 'e', or null for none
    };
    // Code 6 shows that the unclosed root is found before the marker search: that input has no
    // marker either, yet no findApplicationData() record appears. The last two rows share code 1
    // with the first but leave no error record.
    const Case cases[] = {
        {"a sound document without the marker", "<root><a/></root>", 1,
         "findApplicationData() failed."},
        {"a root that never closes", "<cmd><a>text", 6, nullptr},
        {"an empty buffer", "", 1, nullptr},
        {"bytes that are not XML", "plain words", 1, nullptr},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const Split s(c.bytes);
        EXPECT_EQ(s.code, c.code) << c.what;
        EXPECT_EQ(s.xml, nullptr) << c.what;
        EXPECT_EQ(s.appData, nullptr) << c.what;
        EXPECT_EQ(s.appDataSize, 0u) << c.what;
        const std::vector<LogRecord> records = log.take();
        int errors = 0;
        for (const LogRecord& record : records) {
            if (record.level != 'e') continue;
            ++errors;
            if (c.message != nullptr) {
                EXPECT_EQ(record.message, c.message) << c.what;
            }
        }
        EXPECT_EQ(errors, c.message != nullptr ? 1 : 0) << c.what;
    }
}

// The expected messages are built with the same "%p" as here, since its output depends on the C
// library. With glibc a null pointer prints as "(nil)", giving "pData[0x(nil)]".
std::string pointerText(const void* p) {
    char text[64];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

TEST(HandleDivide, NullPointersAreBadParametersAndNothingIsWritten) {
    LogCapture log;
    const std::string bytes = "<cmd></cmd>abc";
    char* xml = nullptr;
    unsigned long xmlSize = 4242;
    unsigned char* appData = nullptr;
    unsigned long appDataSize = 4242;
    struct Args {
        const unsigned char* data;
        char** xml;
        unsigned long* xmlSize;
        unsigned char** appData;
        unsigned long* appDataSize;
    };
    // Each row nulls one of the five pointers over an otherwise good container, so that null alone
    // explains code 2.
    const Args cases[] = {
        {nullptr, &xml, &xmlSize, &appData, &appDataSize},
        {bytesOf(bytes), nullptr, &xmlSize, &appData, &appDataSize},
        {bytesOf(bytes), &xml, nullptr, &appData, &appDataSize},
        {bytesOf(bytes), &xml, &xmlSize, nullptr, &appDataSize},
        {bytesOf(bytes), &xml, &xmlSize, &appData, nullptr},
    };
    for (const Args& a : cases) {
        EXPECT_EQ(
            DivideXMLandAppData(a.data, bytes.size(), a.xml, a.xmlSize, a.appData, a.appDataSize),
            2u);
        const std::string expected =
            "Bad parameter. pData[0x" + pointerText(a.data) + "] pXMLdata[0x" + pointerText(a.xml) +
            "] pXMLdataSize[0x" + pointerText(a.xmlSize) + "] pAppData[0x" +
            pointerText(a.appData) + "] pAppDataSize[0x" + pointerText(a.appDataSize) + "]";
        EXPECT_TRUE(log.has('e', expected)) << expected;
        log.take();
    }
    // Checked after all five calls: even when only the last pointer is null, nothing may be stored
    // through the other four.
    EXPECT_EQ(xml, nullptr);
    EXPECT_EQ(appData, nullptr);
    EXPECT_EQ(xmlSize, 4242u);
    EXPECT_EQ(appDataSize, 4242u);
}

}  // namespace
