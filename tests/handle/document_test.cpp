// The document functions of the handle API.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "log_capture.h"
#include "scratch_dir.h"
#include "zorvik/zorvik.hpp"

// An allocation that cannot be made must come back as null, as without the
// sanitizer, rather than end the test.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    // The sanitizer runtime finds this hook by its exact name, so it needs C linkage and a place
    // outside the anonymous namespace. AFailedSetAppDataKeepsTheOldData relies on it, since that
    // test asks for an impossible size on purpose.
    return "allocator_may_return_null=1";
}

namespace {

using Bytes = std::vector<unsigned char>;

// Copying by iterator range keeps embedded NULs and bytes above 0x7f, which several inputs below
// contain.
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Common way in for the tests. kind 1 splits the bytes into XML and application data at the first
// closing cmd tag; the other kinds used here treat them as XML text alone. The caller owns the
// result and passes it to DeleteDoc.
void* load(const std::string& bytes, int kind, unsigned int* code) {
    // A copy of exactly the bytes, with no NUL behind them.
    const Bytes exact = bytesOf(bytes);
    // The buffer is gone once this returns, while the tests go on using the document, so the
    // document must not point into it.
    return CreateDocByBin(exact.data(), exact.size(), kind, code);
}

// Reads the text in two calls: a null buffer of size 0 asks for the length, then a second call
// fills a buffer of that size. The 99 in code is a value no test expects, so a call that leaves
// the code unset shows up.
std::string textOf(const void* doc) {
    unsigned int code = 99;
    const unsigned long length = GetXMLTextData(doc, nullptr, 0, &code);
    EXPECT_EQ(code, 0u);
    // The reported length leaves out the terminating NUL, but the buffer must have room for it,
    // hence length + 1.
    std::string text(length + 1, '\0');
    EXPECT_EQ(GetXMLTextData(doc, &text[0], text.size(), &code), length);
    EXPECT_EQ(code, 0u);
    // Drops the NUL again, so that callers can compare the text and append to it.
    text.resize(length);
    return text;
}

// The same two calls as in textOf, but for raw bytes: no NUL is counted, so the buffer is exactly
// the reported size.
Bytes appDataOf(void* doc) {
    unsigned int code = 99;
    Bytes data(GetAppData(doc, nullptr, 0, &code));
    EXPECT_EQ(code, 0u);
    // With no data the size query has already said everything; a second call with size 0 would
    // only repeat it.
    if (!data.empty()) {
        EXPECT_EQ(GetAppData(doc, data.data(), data.size(), &code), data.size());
    }
    EXPECT_EQ(code, 0u);
    return data;
}

// Fetches XML text and application data as one run of bytes. The second call must report the same
// size as the query did.
Bytes containerOf(void* doc) {
    unsigned int code = 99;
    Bytes data(GetXMLandAppDataBin(doc, nullptr, 0, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(GetXMLandAppDataBin(doc, data.data(), data.size(), &code), data.size());
    EXPECT_EQ(code, 0u);
    return data;
}

// Writes a pointer the way the log records are expected to show it. With glibc, whose %p adds its
// own 0x and writes (nil) for null, the results look like 0x0x7ffc... and 0x(nil).
std::string pointerText(const void* p) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%p", p);
    return text;
}

TEST(HandleDocument, XmlTextLoadsWithoutATerminatingNul) {
    unsigned int code = 99;
    void* doc = load("<root><a>x</a></root>", 0, &code);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(code, 0u);
    EXPECT_NE(textOf(doc).find("<a>x</a>"), std::string::npos);
    EXPECT_TRUE(appDataOf(doc).empty());
    DeleteDoc(doc);
}

TEST(HandleDocument, AContainerWithoutTheMarkerDoesNotLoad) {
    LogCapture log;
    unsigned int code = 99;
    // The XML is well formed, but kind 1 needs a closing cmd tag to split at and this root has
    // another name, so the load fails with code 1.
    EXPECT_EQ(load("<root><a>x</a></root>", 1, &code), nullptr);
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(log.has('e', "findApplicationData() failed."));
    EXPECT_TRUE(log.has('e', "DivideXMLandAppData() failed."));
}

TEST(HandleDocument, AContainerKeepsItsApplicationData) {
    unsigned int code = 99;
    // The split falls after 15 bytes of XML, which leaves the three bytes 1, 2, 3 as application
    // data.
    void* doc = load("<cmd><a/></cmd>\x01\x02\x03", 1, &code);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(appDataOf(doc), (Bytes{1, 2, 3}));
    // Built from the document's own text and not from the input, because the container carries the
    // serialized XML, which may differ from what was loaded. The data follows directly, with no
    // NUL between.
    Bytes expected = bytesOf(textOf(doc));
    expected.insert(expected.end(), {1, 2, 3});
    EXPECT_EQ(containerOf(doc), expected);
    DeleteDoc(doc);
}

TEST(HandleDocument, AContainerWhoseRootNeverClosesGivesCode6) {
    LogCapture log;
    unsigned int code = 99;
    // This text lacks the closing cmd tag too, yet the code is 6 and not the 1 of the test above:
    // the unclosed root decides the result.
    EXPECT_EQ(load("<cmd><a>no end", 1, &code), nullptr);
    EXPECT_EQ(code, 6u);
    EXPECT_TRUE(log.has('e', "DivideXMLandAppData() failed."));
}

// The probe's parse of a container may also build its document. Whichever
// way it is loaded, a container gives what the probe and a load of its XML
// part as text give: the same code, the same records in the same order, the
// same document.
TEST(HandleDocument, AContainerLoadsAsTheProbeAndItsXmlTextDo) {
    // head and tail are std::string so that a case can hold a NUL or generated text.
    struct Case {
        const char* label;
        std::string head;
        std::string tail;  // the two together are the container
    };
    // 150 nested elements, each with its own attribute value, so that a lost or misplaced level
    // changes the text.
    const std::string deep = [] {
        std::string text = "<cmd>";
        for (int i = 0; i < 150; ++i) text += "<d k=\"" + std::to_string(i) + "\">";
        for (int i = 0; i < 150; ++i) text += "</d>";
        return text + "</cmd>";
    }();
    // 20 references to an entity of 204800 characters expand to 4096000. That is about 20 times
    // the XML part, but less than twice the container once its 2 MiB tail is added.
    const std::string amplified = [] {
        std::string text =
            "<!DOCTYPE cmd [<!ENTITY big \"" + std::string(200 * 1024, 'a') + "\">]><cmd>";
        for (int i = 0; i < 20; ++i) text += "&big;";
        return text + "</cmd>";
    }();
    // Where head ends is only for reading: the loop joins both strings and searches for the split
    // itself. In RootEndWithBlank the tag with the blank does not match, so the split comes at the
    // very end of tail and no application data is left.
    const Case kCases[] = {
        {"Plain", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<cmd a=\"1\"><b>x</b></cmd>",
         "\x01\x02"},
        {"NoData", "<cmd>\n  <item id=\"1\">\n    <n>t</n>\n  </item>\n</cmd>", ""},
        {"Mixed", "<!--c--><cmd>a <b>&amp;</b><![CDATA[<x>]]><?p d?></cmd>", "\n<more/>"},
        {"Deep", deep, "tail"},
        {"AmpersandInAttribute", "<cmd a=\"x&amp;y\"/><cmd></cmd>", "1"},
        {"WithDtd", "<!DOCTYPE cmd [<!ENTITY e \"v\">]><cmd>&e;</cmd>", "zz"},
        {"InvalidDtd", "<!DOCTYPE cmd [<!ELEMENT cmd EMPTY>]><cmd><x/></cmd>", "zz"},
        {"Latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><cmd>caf\xe9</cmd>", "d"},
        {"MarkerInComment", "<cmd><!-- </cmd> --></cmd>", "d"},
        {"MarkerInNestedCmd", "<cmd><cmd>x</cmd>", "</cmd>d"},
        {"RootEndWithBlank", "<cmd>x</cmd >", "<y/></cmd>"},
        {"EmptyRoot", "<cmd/>", "\n</cmd>"},
        {"NulInText", std::string("<cmd>a\0b</cmd>", 14), "d"},
        {"NotUtf8", "<cmd>\xff</cmd>", "d"},
        {"OtherRoot", "<root><a>x</a></root>", "</cmd>"},
        // document type declarations
        {"EntityText",
         "<!DOCTYPE cmd [<!ENTITY co \"Zorvik &amp; Co\">]>\n<cmd><p n=\"1\">by &co;</p>"
         "<p>&co; <b>&co;</b> &co;</p></cmd>",
         "\x01&co;"},
        {"EntityWithMarkup", "<!DOCTYPE cmd [<!ENTITY m \"<b>x</b>\">]><cmd>&m; &m;</cmd>", "d"},
        {"EntityInAttribute", "<!DOCTYPE cmd [<!ENTITY e \"v\">]><cmd a=\"&e;\">&e;</cmd>", "d"},
        {"NestedEntities",
         "<!DOCTYPE cmd [<!ENTITY a \"x\"><!ENTITY b \"&a;&a;\">]><cmd>&b;&a;</cmd>", "d"},
        {"AttributeDefaults",
         "<!DOCTYPE cmd [<!ATTLIST cmd v CDATA \"1\"><!ATTLIST a t NMTOKENS #IMPLIED>]>"
         "<cmd><a t=\" x  y \"/></cmd>",
         "d"},
        {"ParameterEntities",
         "<!DOCTYPE cmd [<!ENTITY % pe \"<!ENTITY e 'from pe'>\"> %pe;]><cmd>&e;</cmd>", "d"},
        {"UnreadParameterEntity",
         "<!DOCTYPE cmd [<!ENTITY % ext SYSTEM \"x.ent\"> %ext;<!ELEMENT cmd EMPTY>]>"
         "<cmd> <a/> </cmd>",
         "d"},
        {"ExternalSubsetWithElements",
         "<!DOCTYPE cmd SYSTEM \"cmd.dtd\" [<!ELEMENT cmd (a)*><!ELEMENT a (#PCDATA)>]>\n"
         "<cmd>\n  <a> x </a>\n  <a>  </a>\n</cmd>",
         "d"},
        {"UnreadDtdEntity", "<!DOCTYPE cmd SYSTEM \"cmd.dtd\"><cmd>&fromDtd;</cmd>", "d"},
        {"ValidatedBlanks",
         "<!DOCTYPE cmd [<!ELEMENT cmd (a)*><!ELEMENT a (#PCDATA)>]>\n"
         "<cmd>\n  <a> x </a>\n  <a>  </a>\n</cmd>",
         "d"},
        {"MalformedEntity", "<!DOCTYPE cmd [<!ENTITY e \"<a>\">]><cmd>&e;</cmd>", "d"},
        {"UndeclaredEntity", "<!DOCTYPE cmd [<!ENTITY e \"v\">]><cmd>&f;</cmd>", "d"},
        // past the XML part's entity bound, within the whole container's
        {"EntityAmplification", amplified, std::string(2 * 1024 * 1024, 'd')},
    };
    LogCapture log;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::string container = c.head + c.tail;
        // The search is plain text and also stops inside comments and nested elements. For
        // MarkerInNestedCmd it finds position 11, so the XML part is the first 17 bytes, with its
        // root still open, and the application data is the remaining 7.
        const size_t marker = container.find("</cmd>");
        // The XML part ends behind the first marker, the rest is application data.
        const std::string xml = container.substr(0, marker == std::string::npos ? 0 : marker + 6);
        const std::string appData = container.substr(xml.size());
        // What the old way gives: the probe over the whole container, then
        // the XML part loaded as text.
        log.take();
        // The probe needs these three as outputs; the comparison uses only the code it returns.
        bool closed = false;
        unsigned long line = 0;
        unsigned long column = 0;
        const Bytes bytes = bytesOf(container);
        const unsigned int probed =
            XMLParseExec(bytes.data(), bytes.size(), &closed, &line, &column);
        unsigned int textCode = 99;
        void* asText = load(xml, 0, &textCode);
        // The log was emptied before the probe, so this holds the probe's records followed by
        // those of the text load, the order the container load has to reproduce.
        std::vector<LogRecord> expected = log.take();

        unsigned int code = 99;
        void* doc = load(container, 1, &code);
        // Taken before textOf and appDataOf run, so that only records of the load itself are
        // compared.
        const std::vector<LogRecord> records = log.take();
        if (probed != 0 || marker == std::string::npos) {
            // A failed split: compared elsewhere; here only that nothing loaded.
            EXPECT_EQ(doc, nullptr);
            // asText may be null here; DeleteDoc accepts that, as NullArgumentsAreBadParameters
            // checks.
            DeleteDoc(asText);
            continue;
        }
        EXPECT_EQ(code, textCode);
        // Both loads must agree on success before either document is read, since textOf needs a
        // real one. Some cases rightly end with null on both sides.
        ASSERT_EQ(doc != nullptr, asText != nullptr);
        if (doc != nullptr) {
            EXPECT_EQ(textOf(doc), textOf(asText));
            EXPECT_EQ(appDataOf(doc), bytesOf(appData));
        }
        // Turned into strings so that a mismatch prints readable lists; comparing whole vectors
        // also checks the number and order of the records.
        std::vector<std::string> got;
        std::vector<std::string> want;
        // The parentheses make a std::string first. A char level added directly to the literal
        // would move a pointer instead of joining text.
        for (const LogRecord& r : records)
            got.push_back(r.level + (" " + r.file + " " + r.message));
        for (const LogRecord& r : expected)
            want.push_back(r.level + (" " + r.file + " " + r.message));
        EXPECT_EQ(got, want);
        DeleteDoc(doc);
        DeleteDoc(asText);
    }
}

TEST(HandleDocument, EveryKindButOneMeansXmlTextOnly) {
    // A fresh LogCapture in each round keeps the rounds apart. The first text does contain a
    // closing cmd tag, which shows that these kinds do not split there.
    for (const int kind : {2, 0, -1}) {
        LogCapture log;
        unsigned int code = 99;
        void* doc = load("<cmd><a/></cmd>", kind, &code);
        ASSERT_NE(doc, nullptr) << kind;
        EXPECT_TRUE(appDataOf(doc).empty()) << kind;
        DeleteDoc(doc);
        // Trailing bytes are no application data here, so the text does not load.
        EXPECT_EQ(load("<cmd><a/></cmd>abc", kind, &code), nullptr) << kind;
        EXPECT_EQ(code, 1u) << kind;
        EXPECT_TRUE(log.has('e', "LoadXMLData() failed.")) << kind;
    }
}

TEST(HandleDocument, XmlTextEndsAtAnEmbeddedNul) {
    unsigned int code = 99;
    // The length must be given, or the string would end at the first NUL. The 26 bytes are 15 of
    // XML, the NUL, 9 of further text and the literal's own terminator. Without that NUL, trailing
    // text would make the load fail, as in the test above.
    void* doc = load(std::string("<cmd><a/></cmd>\0 not read", 26), 0, &code);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(code, 0u);
    DeleteDoc(doc);
}

TEST(HandleDocument, AnEmptyBufferGivesCode1WithEitherKind) {
    // A real address with size 0 keeps this apart from the null pointer case, which gives code 2
    // instead of 1.
    const unsigned char none[1] = {0};
    for (const int kind : {0, 1}) {
        unsigned int code = 99;
        EXPECT_EQ(CreateDocByBin(none, 0, kind, &code), nullptr) << kind;
        EXPECT_EQ(code, 1u) << kind;
    }
}

TEST(HandleDocument, ASizeWithoutRoomForTheNulIsRefused) {
    // The copy would need size + 1 bytes; the size is refused before a byte is read.
    const unsigned char bytes[] = "<cmd/>";
    unsigned int code = 99;
    // The cast gives the largest unsigned long, to which adding 1 would wrap round to 0.
    EXPECT_EQ(CreateDocByBin(bytes, static_cast<unsigned long>(-1), 0, &code), nullptr);
    EXPECT_EQ(code, 1u);
}

TEST(HandleDocument, ANewDocumentDeclaresVersionAndEncoding) {
    unsigned int code = 99;
    // Null for version and encoding selects the defaults checked below, 1.0 and utf-8.
    void* doc = CreateNewDoc("cmd", nullptr, nullptr, &code);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(code, 0u);
    const std::string text = textOf(doc);
    EXPECT_NE(text.find("version=\"1.0\""), std::string::npos) << text;
    EXPECT_NE(text.find("encoding=\"utf-8\""), std::string::npos) << text;
    EXPECT_EQ(text.find("standalone"), std::string::npos) << text;
    // The text ends right at the tag, with no line break behind it, and an empty root is written
    // as a tag pair and not as a single empty tag.
    EXPECT_EQ(text.substr(text.size() - 6), "</cmd>");
    DeleteDoc(doc);
}

TEST(HandleDocument, TextFollowsTheSizeProtocol) {
    LogCapture log;
    unsigned int code = 99;
    void* doc = load("<cmd><a>\xe6\x97\xa5\xe6\x9c\xac</a></cmd>", 0, &code);
    ASSERT_NE(doc, nullptr);
    const unsigned long n = GetXMLTextData(doc, nullptr, 0, &code);
    EXPECT_EQ(code, 0u);
    // Filled with a visible byte, so that the comparison after the refused call proves nothing was
    // written.
    std::string buffer(n + 1, '#');
    // n bytes lack room for the NUL. This getter then returns 0 with code 3, unlike the two binary
    // getters in the next test, which return the needed size.
    EXPECT_EQ(GetXMLTextData(doc, &buffer[0], n, &code), 0u);
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(buffer, std::string(n + 1, '#'));
    EXPECT_TRUE(log.has('e', "GetXMLTextDataDoc() failed."));
    EXPECT_EQ(GetXMLTextData(doc, &buffer[0], n + 1, &code), n);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(buffer[n], '\0');
    // Finding the raw bytes shows that the characters were written as UTF-8 and not as character
    // references.
    EXPECT_NE(buffer.find("\xe6\x97\xa5\xe6\x9c\xac"), std::string::npos);
    DeleteDoc(doc);
}

TEST(HandleDocument, ContainerAndApplicationDataFollowTheSizeProtocol) {
    unsigned int code = 99;
    void* doc = load("<cmd></cmd>0123456789", 1, &code);
    ASSERT_NE(doc, nullptr);
    const unsigned long total = GetXMLandAppDataBin(doc, nullptr, 0, &code);
    EXPECT_EQ(code, 0u);
    // The total is the text without its NUL plus the 10 digits.
    EXPECT_EQ(total, textOf(doc).size() + 10);
    Bytes buffer(total, '#');
    // One byte short: the needed size comes back with code 3 and the buffer stays untouched, so a
    // caller can enlarge it and try again.
    EXPECT_EQ(GetXMLandAppDataBin(doc, buffer.data(), total - 1, &code), total);
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(buffer, Bytes(total, '#'));

    Bytes data(10, '#');
    EXPECT_EQ(GetAppData(doc, data.data(), 9, &code), 10u);
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(data, Bytes(10, '#'));
    // Exactly 10 bytes are enough, as binary data needs no room for a NUL.
    EXPECT_EQ(GetAppData(doc, data.data(), 10, &code), 10u);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(data, bytesOf("0123456789"));
    DeleteDoc(doc);
}

TEST(HandleDocument, SetAppDataReplacesAndClears) {
    LogCapture log;
    unsigned int code = 99;
    void* doc = CreateNewDoc("cmd", nullptr, nullptr, &code);
    ASSERT_NE(doc, nullptr);
    const unsigned char data[] = {9, 8, 7, 6};
    EXPECT_EQ(SetAppData(doc, data, 4), 0u);
    EXPECT_EQ(appDataOf(doc), (Bytes{9, 8, 7, 6}));
    // Null is refused only together with a nonzero size, and the old data stays. Null with size 0,
    // further down, is the way to clear it.
    EXPECT_EQ(SetAppData(doc, nullptr, 4), 2u);
    EXPECT_TRUE(log.has('e', "Bad parameter. document[" + pointerText(doc) + "] pAppData[" +
                                 pointerText(nullptr) + "]"));
    EXPECT_EQ(appDataOf(doc), (Bytes{9, 8, 7, 6}));
    EXPECT_EQ(SetAppData(doc, nullptr, 0), 0u);
    EXPECT_TRUE(appDataOf(doc).empty());
    DeleteDoc(doc);
}

// A copy that cannot be allocated fails and keeps the old data.
TEST(HandleDocument, AFailedSetAppDataKeepsTheOldData) {
    unsigned int code = 99;
    void* doc = CreateNewDoc("cmd", nullptr, nullptr, &code);
    ASSERT_NE(doc, nullptr);
    const unsigned char data[] = {1, 2, 3};
    ASSERT_EQ(SetAppData(doc, data, sizeof data), 0u);
    // More than the address space holds (and not negative as a signed size).
    const unsigned long impossible = sizeof(unsigned long) == 8 ? ULONG_MAX / 2 : ULONG_MAX;
    // data holds only 3 bytes, so the call must fail at the allocation, before it copies anything.
    EXPECT_EQ(SetAppData(doc, data, impossible), 1u);
    EXPECT_EQ(appDataOf(doc), (Bytes{1, 2, 3}));
    DeleteDoc(doc);
}

// googletest builds a new fixture for each test, so tests do not share a dir_ object. A failed
// ASSERT in SetUp keeps the test body from running without a directory.
class HandleDocumentFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
    std::string path(const std::string& name) const { return dir_.file(name); }
    ScratchDir dir_;
};

TEST_F(HandleDocumentFiles, SaveWritesTheXmlTextOnly) {
    unsigned int code = 99;
    void* doc = load("<cmd><a/></cmd>APPDATA", 1, &code);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Save(doc, path("doc.xml").c_str()), 0u);
    std::ifstream in(path("doc.xml"), std::ios::binary);
    std::stringstream saved;
    saved << in.rdbuf();
    // Byte for byte the text: neither the application data nor a NUL reaches the file.
    EXPECT_EQ(saved.str(), textOf(doc));

    // Loading from a file takes no kind, so the document read back has no application data.
    void* reread = CreateDocByFile(path("doc.xml").c_str(), &code);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(appDataOf(reread).empty());
    EXPECT_EQ(textOf(reread), textOf(doc));
    DeleteDoc(reread);
    DeleteDoc(doc);
}

TEST_F(HandleDocumentFiles, FailedSavesAndLoadsAreReported) {
    LogCapture log;
    unsigned int code = 99;
    void* doc = CreateNewDoc("cmd", nullptr, nullptr, &code);
    ASSERT_NE(doc, nullptr);
    // The directory named missing is never created, so the file cannot be opened for writing.
    const std::string unwritable = path("missing/doc.xml");
    EXPECT_EQ(Save(doc, unwritable.c_str()), 1u);
    EXPECT_TRUE(log.has('e', "SaveDoc() failed. pFilePath[" + unwritable + "]"));
    EXPECT_EQ(CreateDocByFile(path("absent.xml").c_str(), &code), nullptr);
    EXPECT_EQ(code, 1u);
    DeleteDoc(doc);
}

// Only regular files are read, and none larger than a document can be: the
// others fail at once, with a record, instead of blocking or filling memory.
TEST_F(HandleDocumentFiles, OnlyRegularFilesOfADocumentsSizeLoad) {
    // With no writer on the fifo, an ordinary open for reading would wait forever; /dev/zero in
    // the list below never reaches an end.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(path("directory").c_str(), 0700), 0);
    LogCapture log;
    for (const std::string& target : {path("fifo"), std::string("/dev/zero"), path("directory")}) {
        SCOPED_TRACE(target);
        unsigned int code = 99;
        EXPECT_EQ(CreateDocByFile(target.c_str(), &code), nullptr);
        EXPECT_EQ(code, 1u);
        EXPECT_TRUE(log.has('e', "[NSXMLDocument initWithData: options: error:] failed."));
    }
}

TEST_F(HandleDocumentFiles, AFileLargerThanAParseCanTakeFailsAtOnce) {
    // Sparse: one byte more than a parse can take, without the disk space.
    const int fd = open(path("huge.xml").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The cast comes before the addition because INT_MAX + 1 overflows an int. ftruncate64 takes
    // the 64-bit offset even where long has 32 bits.
    const int sized = ftruncate64(fd, static_cast<off64_t>(INT_MAX) + 1);
    // Saved at once, since close may overwrite errno before the skip message uses it.
    const int error = errno;
    close(fd);
    if (sized != 0) {
        // Some kernels refuse it to 32-bit programs (EINVAL), some file systems too.
        GTEST_SKIP() << "this machine refuses a file of 2 GiB + 1 byte: ftruncate64: "
                     << std::strerror(error);
    }
    LogCapture log;
    unsigned int code = 99;
    EXPECT_EQ(CreateDocByFile(path("huge.xml").c_str(), &code), nullptr);
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(log.has('e', "[NSXMLDocument initWithData: options: error:] failed."));
}

TEST(HandleDocument, NullArgumentsAreBadParameters) {
    LogCapture log;
    unsigned int code = 99;
    const unsigned char bytes[] = "<cmd/>";
    const std::string nul = pointerText(nullptr);
    // The records show the address of code, so the same variable must serve all the calls whose
    // message is compared with this string.
    const std::string codeAt = pointerText(&code);

    EXPECT_EQ(CreateDocByBin(nullptr, 6, 0, &code), nullptr);
    EXPECT_EQ(code, 2u);
    EXPECT_TRUE(log.has('e', "Bad parameter. pXMLbyteData[" + nul + "] pErrCode[" + codeAt + "]"));
    // With no place for a code, only the null result and the record can tell of the failure.
    EXPECT_EQ(CreateDocByBin(bytes, 6, 1, nullptr), nullptr);
    EXPECT_TRUE(log.has(
        'e', "Bad parameter. pXMLbyteData[" + pointerText(bytes) + "] pErrCode[" + nul + "]"));

    code = 99;
    EXPECT_EQ(CreateDocByFile(nullptr, &code), nullptr);
    EXPECT_EQ(code, 2u);
    EXPECT_TRUE(log.has('e', "Bad parameter. pFilePath[" + nul + "] pErrCode[" + codeAt + "]"));

    code = 99;
    EXPECT_EQ(CreateNewDoc(nullptr, "1.0", "utf-8", &code), nullptr);
    EXPECT_EQ(code, 2u);
    EXPECT_TRUE(log.has('e', "Bad parameter. pszRootName[" + nul + "] pErrCode[" + codeAt + "]"));

    // The three getters log the same message, so the records are counted below; a plain search
    // would be satisfied by one of them.
    const std::string getter = "Bad parameter. document[" + nul + "] pErrCode[" + codeAt + "]";
    unsigned char buffer[16];
    char text[16];
    code = 99;
    EXPECT_EQ(GetXMLandAppDataBin(nullptr, buffer, sizeof buffer, &code), 0u);
    EXPECT_EQ(code, 2u);
    code = 99;
    EXPECT_EQ(GetXMLTextData(nullptr, text, sizeof text, &code), 0u);
    EXPECT_EQ(code, 2u);
    code = 99;
    EXPECT_EQ(GetAppData(nullptr, buffer, sizeof buffer, &code), 0u);
    EXPECT_EQ(code, 2u);
    int getterRecords = 0;
    for (const LogRecord& record : log.take()) getterRecords += record.message == getter;
    EXPECT_EQ(getterRecords, 3);

    // The path is never opened, because the null document is refused first; only its address
    // appears in the record.
    const char* file = "/tmp/zorvik-never-written.xml";
    EXPECT_EQ(Save(nullptr, file), 2u);
    EXPECT_TRUE(
        log.has('e', "Bad parameter. document[" + nul + "] pFilePath[" + pointerText(file) + "]"));
    EXPECT_EQ(SetAppData(nullptr, bytes, 6), 2u);
    EXPECT_TRUE(
        log.has('e', "Bad parameter. document[" + nul + "] pAppData[" + pointerText(bytes) + "]"));
    // Empties the log, so that the final check sees only what the next two calls might write.
    log.take();

    // These two pass without a record.
    EXPECT_FALSE(SetDocumentProperty(nullptr, "SelectionLanguage", "XPath"));
    DeleteDoc(nullptr);
    EXPECT_TRUE(log.take().empty());
}

TEST(HandleDocument, SetDocumentPropertyAcceptsAnythingAndChangesNothing) {
    unsigned int code = 99;
    void* doc = CreateNewDoc("cmd", nullptr, nullptr, &code);
    ASSERT_NE(doc, nullptr);
    const std::string before = textOf(doc);
    EXPECT_TRUE(SetDocumentProperty(doc, "SelectionLanguage", "XPath"));
    // Null name and value are accepted too; only a null document makes the call return false.
    EXPECT_TRUE(SetDocumentProperty(doc, nullptr, nullptr));
    EXPECT_EQ(textOf(doc), before);
    DeleteDoc(doc);
}

}  // namespace
