// CZorvik_DomDoc through libzorvik.so: loading, creating, the three
// serializations with their size protocols, application data and saving,
// each failure with its log record.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "log_capture.h"
#include "scratch_dir.h"
#include "zorvik/zorvik_domDoc.hpp"

namespace {

// What CreateNewDocWrapper writes when version and encoding are null. The encoding is in lower
// case here, while the documents loaded below come out with "UTF-8".
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// Expected messages print their pointers through the same %p, so the tests do not depend on how
// the C library spells a null pointer.
std::string pointerText(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

// Gives each test a fresh log capture and scratch directory, and the helpers that load a document
// and read its text back. log_.take() hands over the records so far and empties the capture; tests
// also call it just to drop records that a later check must not see.
class AdapterDomDoc : public ::testing::Test {
protected:
    // With an empty directory_, a path such as directory_ + "/doc.xml" would land in the file
    // system's root; a fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_FALSE(directory_.empty()); }

    // Uses EXPECT because ASSERT cannot return from a function with a result: after a failed load
    // the test goes on with a document that holds no XML.
    static std::unique_ptr<CZorvik_DomDoc> loaded(const std::string& text) {
        auto document = std::make_unique<CZorvik_DomDoc>();
        EXPECT_TRUE(document->InitializeWrapper());
        EXPECT_TRUE(document->LoadXMLData(text.c_str())) << text;
        return document;
    }

    // The XML text through the two-call protocol.
    static std::string xmlText(CZorvik_DomDoc& document) {
        unsigned long length = 0;
        // Starts at a value no call is expected to give, so a call that leaves the code untouched
        // is noticed.
        unsigned int code = 9;
        EXPECT_TRUE(document.GetXMLTextDataDoc(nullptr, &length, 0, &code));
        EXPECT_EQ(code, 0u);
        // The reported length leaves out the terminator, while the buffer size passed below has to
        // include it.
        std::vector<char> buffer(length + 1);
        EXPECT_TRUE(document.GetXMLTextDataDoc(buffer.data(), &length, length + 1, &code));
        return std::string(buffer.data(), length);
    }

    // A file that cannot be opened reads as an empty string, so a comparison with non-empty text
    // also proves that the file is there.
    static std::string fileContents(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    LogCapture log_;
    ScratchDir scratch_;
    // Has to stay below scratch_: members are initialized in the order of their declaration, and
    // this one reads scratch_.
    const std::string directory_ = scratch_.path();
};

// A wrapper without a document refuses the four calls that need one, two serializations, SaveDoc
// and GetRootElement, with one record each. InitializeWrapper and SetProperty succeed and add
// none, even for null arguments, which the exact count of four checks as well.
TEST_F(AdapterDomDoc, EmptyWrapper) {
    CZorvik_DomDoc document;
    EXPECT_EQ(document.m_pXMLdata, nullptr);
    EXPECT_EQ(document.m_pAppData, nullptr);
    EXPECT_EQ(document.m_appDataSize, 0u);
    EXPECT_TRUE(document.InitializeWrapper());
    EXPECT_TRUE(document.SetProperty("SelectionLanguage", "XPath"));
    EXPECT_TRUE(document.SetProperty(nullptr, nullptr));

    unsigned long length = 0;
    unsigned int code = 0;
    EXPECT_FALSE(document.GetXMLTextDataDoc(nullptr, &length, 0, &code));
    EXPECT_EQ(code, 1u);
    // Reset so that the 1 expected next can only come from the second serialization.
    code = 0;
    EXPECT_EQ(document.GetXMLandAppDataBinDoc(nullptr, 0, &code), 0u);
    EXPECT_EQ(code, 1u);
    EXPECT_FALSE(document.SaveDoc((directory_ + "/never.xml").c_str()));
    EXPECT_EQ(document.GetRootElement(), nullptr);
    const std::vector<LogRecord> records = log_.take();
    ASSERT_EQ(records.size(), 4u);
    for (const LogRecord& record : records) {
        EXPECT_EQ(record.level, 'e');
        EXPECT_EQ(record.code, 0u);
        EXPECT_EQ(record.message, "m_pXMLdata is NULL.");
        // The source position must be filled in, but its value is left open so that edits to the
        // library do not break the test.
        EXPECT_FALSE(record.file.empty());
        EXPECT_GT(record.line, 0u);
    }
}

// Each kind of bad input has its own record: a null pointer, bytes that are not UTF-8, text that
// does not parse, and a document that breaks its own DTD. In all cases the wrapper must stay
// without a document.
TEST_F(AdapterDomDoc, LoadFailures) {
    struct Case {
        const char* text;
        std::string message;
    };
    // The byte 0xFF never occurs in UTF-8, so the second case fails in the conversion, before any
    // parsing. The last one is well-formed, but its DTD declares cmd as EMPTY and the element
    // holds text.
    const Case cases[] = {
        {nullptr, "pXMLData is NULL."},
        {"<cmd>\xFF</cmd>", "Convert C String to NSData failed."},
        {"", "[NSXMLDocument initWithData: options: error:] failed."},
        {"<cmd>", "[NSXMLDocument initWithData: options: error:] failed."},
        {"<!DOCTYPE cmd [<!ELEMENT cmd EMPTY>]><cmd>x</cmd>",
         "[NSXMLDocument initWithData: options: error:] failed with code[528]"},
    };
    for (const Case& c : cases) {
        CZorvik_DomDoc document;
        EXPECT_FALSE(document.LoadXMLData(c.text));
        EXPECT_EQ(document.m_pXMLdata, nullptr);
        EXPECT_TRUE(log_.has('e', c.message)) << c.message;
        // The empty text and the unclosed element give the same message; without this the later
        // case could pass on the record of the earlier one.
        log_.take();
    }
}

TEST_F(AdapterDomDoc, LoadFromFile) {
    const std::string path = directory_ + "/doc.xml";
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before LoadDoc reads it.
    std::ofstream(path) << "<cmd><a><![CDATA[x<y]]></a></cmd>";
    CZorvik_DomDoc document;
    ASSERT_TRUE(document.LoadDoc(path.c_str()));
    // The CDATA section has to come back as one, not as x&lt;y.
    EXPECT_NE(xmlText(document).find("<a><![CDATA[x<y]]></a>"), std::string::npos);

    CZorvik_DomDoc missing;
    // A file that is missing is reported with the same message as text that does not parse.
    EXPECT_FALSE(missing.LoadDoc((directory_ + "/missing.xml").c_str()));
    EXPECT_TRUE(log_.has('e', "[NSXMLDocument initWithData: options: error:] failed."));
    CZorvik_DomDoc nullPath;
    EXPECT_FALSE(nullPath.LoadDoc(nullptr));
    EXPECT_TRUE(log_.has('e', "pszXmlFileName is NULL."));
    CZorvik_DomDoc badPath;
    // This path fails in its conversion to a string, which gives a different record from a missing
    // file.
    EXPECT_FALSE(badPath.LoadDoc("/tmp/\xFF.xml"));
    EXPECT_TRUE(log_.has('e', "Convert C String to NSString failed."));
}

// CreateNewDocWrapper returns 0 for success and 1 for failure, the reverse of the bool methods.
// Null version and encoding select the defaults; given ones are written exactly as passed, so
// "UTF-8" keeps its capitals.
TEST_F(AdapterDomDoc, CreateNewDocument) {
    CZorvik_DomDoc defaults;
    ASSERT_EQ(defaults.CreateNewDocWrapper("cmd", nullptr, nullptr), 0u);
    EXPECT_EQ(xmlText(defaults), std::string(kDeclaration) + "\n<cmd></cmd>");
    CZorvik_DomDoc given;
    ASSERT_EQ(given.CreateNewDocWrapper("root", "1.1", "UTF-8"), 0u);
    EXPECT_EQ(xmlText(given), "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<root></root>");
    log_.take();

    CZorvik_DomDoc nullName;
    EXPECT_EQ(nullName.CreateNewDocWrapper(nullptr, nullptr, nullptr), 1u);
    EXPECT_TRUE(log_.has('e', "pRootName is NULL."));
    // Names that cannot be an element's: empty, with a space, with markup, a prefix without a
    // local part, and with a control byte.
    for (const char* name : {"", "a b", "<x>", "p:", "r\x02"}) {
        CZorvik_DomDoc badName;
        EXPECT_EQ(badName.CreateNewDocWrapper(name, nullptr, nullptr), 1u);
        EXPECT_EQ(badName.m_pXMLdata, nullptr);
        EXPECT_TRUE(log_.has('e', "root is NULL.")) << name;
    }
    log_.take();
    // A declaration XML could not read back would make a document that never loads again.
    const struct {
        const char* version;
        const char* encoding;
        const char* record;
    } declarations[] = {
        {"2.0", nullptr, "version[2.0] is not an XML version."},
        {"1.", nullptr, "version[1.] is not an XML version."},
        {"1.0\"", nullptr, "version[1.0\"] is not an XML version."},
        {"", nullptr, "version[] is not an XML version."},
        {nullptr, "a\"b", "encoding[a\"b] is not an encoding name."},
        {nullptr, "utf 8", "encoding[utf 8] is not an encoding name."},
        {nullptr, "8bit", "encoding[8bit] is not an encoding name."},
        {nullptr, "", "encoding[] is not an encoding name."},
    };
    // Each expected message quotes the rejected value, so the records differ and the capture need
    // not be emptied between the cases. A null in the table leaves the other argument as the only
    // one at fault.
    for (const auto& d : declarations) {
        CZorvik_DomDoc badDeclaration;
        EXPECT_EQ(badDeclaration.CreateNewDocWrapper("cmd", d.version, d.encoding), 1u);
        EXPECT_EQ(badDeclaration.m_pXMLdata, nullptr);
        EXPECT_TRUE(log_.has('e', d.record)) << d.record;
    }
    // The form of the name decides, not whether such an encoding exists: x.y-z_1 passes, while
    // 8bit above is refused for its leading digit.
    for (const char* encoding : {"ISO-8859-1", "Shift_JIS", "x.y-z_1"}) {
        CZorvik_DomDoc fine;
        EXPECT_EQ(fine.CreateNewDocWrapper("cmd", "1.0", encoding), 0u) << encoding;
    }
    log_.take();
    CZorvik_DomDoc badEncoding;
    // An encoding that is not UTF-8 fails earlier than a badly formed name and leaves a single
    // record. It prints pointers instead of text: the root name's is set, the encoding's is null
    // because its conversion failed.
    EXPECT_EQ(badEncoding.CreateNewDocWrapper("cmd", nullptr, "\xFF"), 1u);
    const std::vector<LogRecord> records = log_.take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message.rfind("create instance failed. rootEleName[0x", 0), 0u);
    EXPECT_NE(records[0].message.find(" encodingName[" + pointerText(nullptr) + "]"),
              std::string::npos);
}

// The reported length counts bytes without the terminator, while the buffer size must include it.
// The expected text has 72 bytes, its three Japanese characters taking 9 of them, so a size of 72
// is refused with code 3 and 73 is enough.
TEST_F(AdapterDomDoc, XmlTextSizeProtocol) {
    auto document = loaded("<cmd><a>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</a></cmd>");
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<cmd>\n    <a>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</a>\n</cmd>";
    unsigned long length = 0;
    unsigned int code = 9;
    ASSERT_TRUE(document->GetXMLTextDataDoc(nullptr, &length, 0, &code));
    EXPECT_EQ(length, expected.size());  // bytes of UTF-8
    EXPECT_EQ(code, 0u);

    // One byte more than the call may use: with a length of 72 the vector has 74 bytes, and the
    // last, at index 73, must still be # after the successful call.
    std::vector<char> buffer(length + 2, '#');
    unsigned long stored = 0;
    EXPECT_FALSE(document->GetXMLTextDataDoc(buffer.data(), &stored, length, &code));
    EXPECT_EQ(code, 3u);
    // A refused call touches neither the length nor the buffer; only the code tells the caller
    // what happened.
    EXPECT_EQ(stored, 0u);
    EXPECT_EQ(buffer[0], '#');
    const char shortMessage[] = "bufSize is short. bufSize[%lu], srcBufSize[%lu]";
    char message[128];
    // For the 72-byte text this reads bufSize[72], srcBufSize[73]: the second number includes the
    // terminator.
    std::snprintf(message, sizeof message, shortMessage, length, length + 1);
    EXPECT_TRUE(log_.has('e', message));
    EXPECT_TRUE(log_.has('e', "Convert NSData to C String failed."));

    ASSERT_TRUE(document->GetXMLTextDataDoc(buffer.data(), &stored, length + 1, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(stored, length);
    EXPECT_EQ(std::string(buffer.data()), expected);
    EXPECT_EQ(buffer[length + 1], '#');
}

// Both output pointers are required, even for a size query. When only the length pointer is
// missing, the code is still set to 1; the record shows both pointers, so it tells which one was
// null.
TEST_F(AdapterDomDoc, XmlTextBadParameters) {
    auto document = loaded("<cmd/>");
    unsigned long length = 0;
    unsigned int code = 0;
    EXPECT_FALSE(document->GetXMLTextDataDoc(nullptr, nullptr, 0, &code));
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(log_.has('e', "bad parameter. pDataSize[" + pointerText(nullptr) + "] pErrCode[" +
                                  pointerText(&code) + "]"));
    EXPECT_FALSE(document->GetXMLTextDataDoc(nullptr, &length, 0, nullptr));
    EXPECT_TRUE(log_.has('e', "bad parameter. pDataSize[" + pointerText(&length) + "] pErrCode[" +
                                  pointerText(nullptr) + "]"));
}

// The removal of ` standalone="no"` can only hit the declaration: the same
// bytes in a value survive, escaped.
TEST_F(AdapterDomDoc, StandaloneRemovedFromTheDeclarationOnly) {
    auto document = loaded(
        "<?xml version=\"1.0\" standalone=\"yes\"?>"
        "<cmd a=\" standalone=&quot;no&quot;\"> standalone=\"no\"<c><![CDATA[ "
        "standalone=\"no\"]]></c>"
        "</cmd>");
    const std::string text = xmlText(*document);
    EXPECT_EQ(text.find(" standalone=\"no\""), std::string::npos) << text;
    // rfind with position 0 tests for a prefix: the declaration has to end right after the
    // encoding, although the input said standalone="yes".
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << text;
    // The output must be a fixed point: loaded and written again it gives the same bytes, so
    // repeated saves do not pile up escapes or indentation.
    auto again = loaded(text);
    EXPECT_EQ(xmlText(*again), text);
}

// In a comment, a processing instruction or the DTD the same bytes are
// content: they survive, and a second serialization changes nothing.
TEST_F(AdapterDomDoc, StandaloneBytesOutsideTheDeclarationAreKept) {
    // The processing instruction is built to catch repeated removal: cutting standalone="no" and
    // its leading space out of the middle joins "sta" and "ndalone", which forms the same bytes
    // once more.
    const struct {
        std::string before;  // what precedes the root
        std::string kept;
    } cases[] = {
        {"<!-- standalone=\"no\" -->", "<!-- standalone=\"no\" -->"},
        {"<?pi sta standalone=\"no\"ndalone=\"no\"?>",
         "<?pi sta standalone=\"no\"ndalone=\"no\"?>"},
        {"<!DOCTYPE cmd [<!ENTITY e ' standalone=\"no\"'>]>", "<!ENTITY e ' standalone=\"no\"'>"},
    };
    for (const auto& c : cases) {
        // The temporary document lives until the end of the full expression, and xmlText returns a
        // string of its own, so text stays valid afterwards.
        const std::string text = xmlText(*loaded(c.before + "<cmd/>"));
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << text;
        EXPECT_NE(text.find(c.kept), std::string::npos) << text;
        EXPECT_EQ(xmlText(*loaded(text)), text);
    }
}

// The application data follows the XML bytes directly, with no terminator or separator between or
// after them, so the total is the XML length plus 10. The size is returned even when the buffer is
// short; only code 3 tells that nothing was copied.
TEST_F(AdapterDomDoc, XmlAndApplicationData) {
    auto document = loaded("<cmd/>");
    const std::string xml = xmlText(*document);
    const unsigned char appData[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(document->SetAppDataDoc(appData, sizeof appData));
    unsigned int code = 9;
    const unsigned long total = document->GetXMLandAppDataBinDoc(nullptr, 0, &code);
    EXPECT_EQ(total, xml.size() + 10);
    EXPECT_EQ(code, 0u);
    // Asking for the size is normal use, so its record has level d, not e.
    EXPECT_TRUE(log_.has('d', "pDocData is NULL."));

    // The extra byte shows whether anything is written past the total.
    std::vector<unsigned char> buffer(total + 1, '#');
    EXPECT_EQ(document->GetXMLandAppDataBinDoc(buffer.data(), total - 1, &code), total);
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(buffer[0], '#');
    char message[128];
    std::snprintf(message, sizeof message, "dataBufSize is short. dataBufSize[%lu] retSize[%lu]",
                  total - 1, total);
    EXPECT_TRUE(log_.has('e', message));

    EXPECT_EQ(document->GetXMLandAppDataBinDoc(buffer.data(), total, &code), total);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(xml.size())), xml);
    EXPECT_EQ(std::memcmp(buffer.data() + xml.size(), appData, sizeof appData), 0);
    EXPECT_EQ(buffer[total], '#');  // no NUL added

    // Without a place for the code the call gives up and returns 0, even though the buffer is
    // large enough.
    EXPECT_EQ(document->GetXMLandAppDataBinDoc(buffer.data(), total, nullptr), 0u);
    EXPECT_TRUE(log_.has('e', "pErrCode is NULL."));
}

// Follows application data through setting, reading, replacing and clearing. Having none is no
// error: the size is 0 and so is the code.
TEST_F(AdapterDomDoc, ApplicationData) {
    auto document = loaded("<cmd/>");
    unsigned int code = 9;
    EXPECT_EQ(document->GetAppDataDoc(nullptr, 0, &code), 0u);
    EXPECT_EQ(code, 0u);
    // The 1 is a failure value here, not a size; GetXMLandAppDataBinDoc returns 0 in the same
    // situation.
    EXPECT_EQ(document->GetAppDataDoc(nullptr, 0, nullptr), 1u);
    EXPECT_TRUE(log_.has('e', "errCode is NULL."));

    // The zero at index 3 makes sure that the given size counts: treated as a C string, the data
    // would end after three bytes.
    const unsigned char data[] = {'a', 'p', 'p', 0, 'x'};
    ASSERT_TRUE(document->SetAppDataDoc(data, sizeof data));
    EXPECT_EQ(document->GetAppDataDoc(nullptr, 0, &code), 5u);
    unsigned char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(document->GetAppDataDoc(buffer, 4, &code), 5u);
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_TRUE(log_.has('e', "bufSize is short. bufSize[4] retSize[5]"));
    EXPECT_EQ(document->GetAppDataDoc(buffer, 5, &code), 5u);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(std::memcmp(buffer, data, sizeof data), 0);

    // Its own bytes given back: the copy is taken before the old buffer goes.
    ASSERT_TRUE(document->SetAppDataDoc(document->m_pAppData + 1, 3));
    // Bytes 1 to 3 of the old data are p, p and the zero, so that is what must come back.
    EXPECT_EQ(document->GetAppDataDoc(buffer, 8, &code), 3u);
    EXPECT_EQ(std::memcmp(buffer, "pp\0", 3), 0);

    // A size of 0 clears the data even with a valid pointer, and a null pointer clears it whatever
    // the size. Data is set again in between so that the second way has something to clear.
    ASSERT_TRUE(document->SetAppDataDoc(data, 0));
    EXPECT_EQ(document->m_pAppData, nullptr);
    EXPECT_EQ(document->m_appDataSize, 0u);
    ASSERT_TRUE(document->SetAppDataDoc(data, 2));
    ASSERT_TRUE(document->SetAppDataDoc(nullptr, 2));
    EXPECT_EQ(document->GetAppDataDoc(buffer, 8, &code), 0u);
}

TEST_F(AdapterDomDoc, SaveWritesTheXmlTextOnly) {
    auto document = loaded("<cmd><a>x</a></cmd>");
    const unsigned char appData[] = {1, 2, 3};
    ASSERT_TRUE(document->SetAppDataDoc(appData, sizeof appData));
    const std::string path = directory_ + "/saved.xml";
    std::ofstream(path) << "old contents";
    ASSERT_TRUE(document->SaveDoc(path.c_str()));
    // Equality rules out both the three application bytes and any rest of the old contents.
    EXPECT_EQ(fileContents(path), xmlText(*document));
    CZorvik_DomDoc reread;
    ASSERT_TRUE(reread.LoadDoc(path.c_str()));
    EXPECT_EQ(xmlText(reread), xmlText(*document));

    EXPECT_FALSE(document->SaveDoc(nullptr));
    EXPECT_TRUE(log_.has('e', "pszXmlFileName is NULL."));
    EXPECT_FALSE(document->SaveDoc("/tmp/\xFF"));
    EXPECT_TRUE(log_.has('e', "Convert C String to NSString failed."));
}

// A save that cannot complete leaves the old file as it was, and says why
// and where in the record after its failure.
TEST_F(AdapterDomDoc, FailedSaveLeavesTheOldFileAndSaysWhy) {
    const std::string blocked = directory_ + "/blocked";
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
    const std::string limited = directory_ + "/limited.xml";
    std::ofstream(limited) << "old contents";
    struct Case {
        const char* what;
        std::string path;
        int error;
        std::string text;  // the document's text, beyond the file size limit when it is set
        // The soft limit on file size in force during the save.
        rlim_t sizeLimit;  // RLIM_INFINITY: none
    };
    const Case cases[] = {
        {"a directory at the path", blocked, EISDIR, "x", RLIM_INFINITY},
        {"a missing directory", directory_ + "/no/such/dir.xml", ENOENT, "x", RLIM_INFINITY},
        // As a full disk does, the file system refuses the data half-way.
        {"the file size limit", limited, EFBIG, std::string(1 << 20, 'x'), 1 << 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto document = loaded("<cmd><a>" + c.text + "</a></cmd>");
        // Drops whatever loading logged, so that the search below sees only the records of the
        // save.
        log_.take();
        struct rlimit previous {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
        // write fail with EFBIG, the error the third case expects.
        const sighandler_t previousHandler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = previous;
        // Only the soft limit is lowered, as a process without privileges could not raise the hard
        // one again. In the third case 524288 bytes are allowed for a text of 1048576.
        limit.rlim_cur = c.sizeLimit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const bool saved = document->SaveDoc(c.path.c_str());
        // Restored before any check runs: the limit holds for the whole process, and a failed
        // assertion in between would leave it in force for later tests.
        setrlimit(RLIMIT_FSIZE, &previous);
        signal(SIGXFSZ, previousHandler);
        EXPECT_FALSE(saved);

        const std::vector<LogRecord> records = log_.take();
        size_t failure = 0;
        while (failure < records.size() &&
               records[failure].message != "[NSData writeToFile: atomically:] failed.") {
            ++failure;
        }
        // Covers both a failure record that was not found, where failure equals the size, and one
        // with no record after it.
        ASSERT_LT(failure + 1, records.size());
        EXPECT_EQ(records[failure].level, 'e');
        const LogRecord& reason = records[failure + 1];
        EXPECT_EQ(reason.level, 'e');
        // The second record carries the errno value as its code, and the same error as text in its
        // message.
        EXPECT_EQ(reason.code, static_cast<unsigned>(c.error));
        EXPECT_EQ(reason.message, std::string("save failed. reason[") + std::strerror(c.error) +
                                      "] path[" + c.path + "]");
    }
    struct stat status;
    ASSERT_EQ(stat(blocked.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The write had already passed half of the new text when it was refused, and the old file must
    // still be whole.
    EXPECT_EQ(fileContents(limited), "old contents");
    rmdir(blocked.c_str());
}

}  // namespace
