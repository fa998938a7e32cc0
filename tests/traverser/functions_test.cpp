// The flat zv functions: creating and closing documents, serialization
// options, operation codes, and what each refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "log_capture.h"
#include "scratch_dir.h"
#include "traverser_test_support.h"

namespace {

using namespace traverser_test;

// Like a stored container: XML, then the four bytes DATA, which are not part of it. They are easy
// to search for because the word occurs nowhere in the XML.
const std::string kContainer = "<cmd><a>1</a></cmd>DATA";

// The text that %p gives depends on the platform, including the one for null. Formatting the
// expected address the same way keeps the message checks independent of it.
std::string pointerText(const void* p) {
    char text[64];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// Gives an empty string when the file cannot be opened, so a missing file shows up as a failed
// search and not as an error of its own.
std::string fileText(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

TEST(ZvCreateDoc, FromNothingFromBytesAndFromAFile) {
    ScratchDir dir;
    const std::string path = dir.file("in.xml");
    std::ofstream(path) << "<cmd><fromfile/></cmd>";
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(kContainer.data());
    // The root name counts only when there is neither a path nor bytes. In the last row both are
    // given, with a length of 3 that covers just "<cm": success is possible only if the path wins
    // and the bytes are not parsed.
    const struct {
        const char* path;
        const unsigned char* bytes;
        unsigned long size;
        const char* root;
        const char* rootName;
    } cases[] = {
        {nullptr, nullptr, 0, nullptr, "root"},
        {nullptr, nullptr, 0, "top", "top"},
        {nullptr, bytes, kContainer.size(), "ignored", "cmd"},
        {path.c_str(), bytes, 3, "ignored", "cmd"},
    };
    for (const auto& c : cases) {
        CZvDocument* doc = nullptr;
        CZvTraverser* root = nullptr;
        ASSERT_EQ(zvCreateDoc(&doc, &root, c.path, c.bytes, c.size, c.root), 0u);
        EXPECT_EQ(nameOf(root), c.rootName);
        EXPECT_EQ(zvGetLastError(doc), ZV_ERR_NONE);
        zvCloseDoc(doc);
    }
}

TEST(ZvCreateDoc, RefusalsWriteNeitherOutPointer) {
    LogCapture log;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(kContainer.data());
    CZvDocument* doc = nullptr;
    CZvTraverser* root = nullptr;
    EXPECT_EQ(zvCreateDoc(nullptr, &root, nullptr, nullptr, 0, nullptr), 2u);
    EXPECT_TRUE(logged(
        log.take(), 'e',
        "zvCreateDoc: invalid parameter. " + pointerText(nullptr) + ", " + pointerText(&root)));
    EXPECT_EQ(zvCreateDoc(&doc, nullptr, nullptr, nullptr, 0, nullptr), 2u);

    CZvDocument* const untouchedDoc = reinterpret_cast<CZvDocument*>(0x1);
    CZvTraverser* const untouchedRoot = reinterpret_cast<CZvTraverser*>(0x2);
    const struct {
        const char* path;
        const unsigned char* bytes;
        unsigned long size;
        unsigned int rc;
        std::string message;
    } cases[] = {
        {nullptr, bytes, 0, 2, "wrong parameter combination."},
        {nullptr, nullptr, 5, 2, "wrong parameter combination."},
        {"/nonexistent/zorvik/in.xml", nullptr, 0, 1,
         "failed to open file. /nonexistent/zorvik/in.xml"},
        {nullptr, bytes, 4, 6,
         "failed to create XML from binary data. bin:" + pointerText(bytes) + ", size:4"},
    };
    for (const auto& c : cases) {
        doc = untouchedDoc;
        root = untouchedRoot;
        log.take();
        EXPECT_EQ(zvCreateDoc(&doc, &root, c.path, c.bytes, c.size, nullptr), c.rc) << c.message;
        EXPECT_EQ(doc, untouchedDoc);
        EXPECT_EQ(root, untouchedRoot);
        EXPECT_TRUE(logged(log.take(), 'e', c.message)) << c.message;
    }
}

TEST(ZvCloseDoc, NullIsIgnoredSilently) {
    LogCapture log;
    zvCloseDoc(nullptr);
    EXPECT_TRUE(log.take().empty());
}

// Every test starts from a freshly loaded container with application data, so edits made in one
// test do not reach the others.
class Serialize : public ::testing::Test {
protected:
    void SetUp() override { doc_ = open(kContainer, &root_); }
    void TearDown() override { zvCloseDoc(doc_); }
    CZvDocument* doc_ = nullptr;
    CZvTraverser* root_ = nullptr;
    ScratchDir dir_;
};

TEST_F(Serialize, ToAFile) {
    LogCapture log;
    // Without 0x1000 only the exact value 1 writes a file; 2, 3 and 0 are refused. With 0x1000 the
    // low value 2 makes no difference, and the call writes the XML to the file as option 1 does.
    const struct {
        unsigned int options;
        unsigned int rc;
    } cases[] = {{0x1, 0}, {0x1002, 0}, {0x1000, 0}, {0x3, 2}, {0x2, 2}, {0x0, 2}};
    for (const auto& c : cases) {
        // The number in the file name is decimal: 0x1002 gives out4098.xml.
        const std::string path = dir_.file("out" + std::to_string(c.options) + ".xml");
        const unsigned char* buffer = nullptr;
        unsigned long size = 0;
        log.take();
        // The buffer and size pointers are passed along with a path on purpose. They do not make
        // the call fail, and the buffer pointer must stay null because the output goes to the
        // file.
        EXPECT_EQ(zvSerializeDoc(doc_, path.c_str(), &buffer, &size, c.options), c.rc) << c.options;
        EXPECT_EQ(buffer, nullptr);
        if (c.rc == 0) {
            EXPECT_NE(fileText(path).find("<a>1</a>"), std::string::npos);
            // DATA is missing for 0x1000 and 0x1002 as well: file output holds the XML alone with
            // every accepted option.
            EXPECT_EQ(fileText(path).find("DATA"), std::string::npos);
        } else {
            EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_PARAM);
            // The message holds raw addresses, so it must be built from the same path string and
            // the same variables that were passed to the call.
            EXPECT_TRUE(logged(log.take(), 'e',
                               "wrong parameter combination: " + pointerText(path.c_str()) + ", " +
                                   pointerText(&buffer) + ", " + pointerText(&size)))
                << c.options;
        }
    }
}

TEST_F(Serialize, ToABuffer) {
    LogCapture log;
    const std::string xmlAndData = serialized(doc_);
    // Six characters of end tag and four of data make 10. Checking this first makes xmlAndData a
    // sound expected value for the rows below.
    ASSERT_EQ(xmlAndData.substr(xmlAndData.size() - 10), "</cmd>DATA");
    // 2 gives the data alone and 3 the XML with the data. With 0x1000 the result is the same as
    // for 3, with or without the 2, and the extra bit in 0x8003 changes nothing. 1, which writes a
    // file when a path is given, is refused for a buffer.
    const struct {
        unsigned int options;
        unsigned int rc;
        std::string expected;
    } cases[] = {{0x2, 0, "DATA"},
                 {0x3, 0, xmlAndData},
                 {0x1000, 0, xmlAndData},
                 {0x1002, 0, xmlAndData},
                 {0x8003, 0, xmlAndData},
                 {0x1, 2, ""},
                 {0x0, 2, ""}};
    for (const auto& c : cases) {
        const unsigned char* buffer = nullptr;
        unsigned long size = 0;
        log.take();
        EXPECT_EQ(zvSerializeDoc(doc_, nullptr, &buffer, &size, c.options), c.rc) << c.options;
        if (c.rc == 0) {
            // Built with the returned size, so a wrong length fails the comparison even if the
            // first bytes agree.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), size), c.expected);
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "wrong option: %#x.", c.options);
            EXPECT_TRUE(logged(log.take(), 'e', text)) << text;
            EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_PARAM);
        }
    }
    unsigned long size = 0;
    // With neither a path nor a place for the buffer there is nowhere to write, which is a wrong
    // combination although option 3 itself is valid.
    EXPECT_EQ(zvSerializeDoc(doc_, nullptr, nullptr, &size, 0x3), 2u);
    EXPECT_TRUE(loggedContaining(log.take(), "wrong parameter combination: "));
    // The same arguments with a null document give the other message: the document is checked
    // before the combination.
    EXPECT_EQ(zvSerializeDoc(nullptr, nullptr, nullptr, &size, 0x3), 2u);
    EXPECT_TRUE(logged(log.take(), 'e', "zvSerializeDoc: invalid document."));
}

TEST_F(Serialize, SetAppDataReplacesWhatFollowsTheXml) {
    ASSERT_EQ(zvSetAppData(doc_, reinterpret_cast<const unsigned char*>("XY"), 2), 0u);
    const std::string text = serialized(doc_);
    // "</cmd>" is 6 characters and "XY" is 2. The old DATA must be gone, not just followed by the
    // new bytes.
    EXPECT_EQ(text.substr(text.size() - 8), "</cmd>XY");
    // Null with length 0 is the way to remove the data, while null with length 4 below is refused.
    ASSERT_EQ(zvSetAppData(doc_, nullptr, 0), 0u);
    EXPECT_EQ(serialized(doc_).substr(serialized(doc_).size() - 6), "</cmd>");
    LogCapture log;
    EXPECT_EQ(zvSetAppData(doc_, nullptr, 4), 2u);
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_FAILED);
    EXPECT_TRUE(logged(log.take(), 'e', "failed to set application data to xml doc."));
}

TEST(ZvModifyNode, OperationCodes) {
    LogCapture log;
    CZvTraverser* root = nullptr;
    CZvDocument* doc = open("<cmd><x>v</x><y/></cmd>", &root);
    CZvTraverser* x = zvGetChild(root, "x");
    EXPECT_EQ(zvModifyNode(x, nullptr, ZV_OP_MODIFY), nullptr);
    EXPECT_EQ(zvGetLastError(doc), ZV_ERR_PARAM);
    EXPECT_TRUE(logged(log.take(), 'e', "no node info input."));

    for (unsigned int op : {0u, 0x1223u, 0x7961u, 4294967295u}) {
        doc->setLastError(0);
        EXPECT_EQ(zvModifyNode(x, nullptr, op), nullptr);
        EXPECT_EQ(zvGetLastError(doc), ZV_ERR_PARAM);
        EXPECT_TRUE(logged(log.take(), 'e',
                           "zvModifyNode: invalid operation(" + std::to_string(op) + ")."));
    }
    for (unsigned int op : {ZV_OP_ADD_CHILD, ZV_OP_ADD_ATTRIBUTE}) {
        doc->setLastError(0);
        EXPECT_EQ(zvModifyNode(x, nullptr, op), nullptr);
        EXPECT_EQ(zvGetLastError(doc), ZV_ERR_PARAM);
        EXPECT_TRUE(logged(log.take(), 'e', "invalid parameter."));
    }
    EXPECT_NE(serialized(doc).find("<x>v</x>"), std::string::npos);
    EXPECT_EQ(nameOf(zvModifyNode(x, nullptr, ZV_OP_REMOVE)), "y");
    EXPECT_EQ(serialized(doc).find("<x>"), std::string::npos);
    zvCloseDoc(doc);
}

TEST(ZvFunctions, NullFirstArgumentsAreRefusedWithTheirOwnNames) {
    LogCapture log;
    const zvnodeinfo_t* info = nullptr;
    // One row per function: the name and the kind of argument that its message must mention, and a
    // call that passes null first and tests the result. The results differ by return type: 2 for
    // status codes, 0 for counts and the last error, null for cursors.
    const struct {
        const char* name;
        const char* what;
        std::function<bool()> call;
    } cases[] = {
        {"zvSetAppData", "document", [] { return zvSetAppData(nullptr, nullptr, 0) == 2; }},
        {"zvGetLastError", "document", [] { return zvGetLastError(nullptr) == 0; }},
        {"zvGetParent", "node-traverser", [] { return zvGetParent(nullptr) == nullptr; }},
        {"zvGetAttribute", "node-traverser",
         [] { return zvGetAttribute(nullptr, "a") == nullptr; }},
        {"zvGetChild", "node-traverser", [] { return zvGetChild(nullptr, nullptr) == nullptr; }},
        {"zvGetNextSibling", "node-traverser", [] { return zvGetNextSibling(nullptr) == nullptr; }},
        {"zvListGetCount", "node-traverser", [] { return zvListGetCount(nullptr) == 0; }},
        {"zvListGetNext", "node-traverser", [] { return zvListGetNext(nullptr) == nullptr; }},
        {"zvReadNode", "node-traverser", [&] { return zvReadNode(nullptr, &info) == 2; }},
        {"zvXPathSelectNodes", "node-traverser",
         [] { return zvXPathSelectNodes(nullptr, "a", nullptr) == nullptr; }},
        {"zvModifyNode", "node-traverser",
         [] { return zvModifyNode(nullptr, nullptr, ZV_OP_REMOVE) == nullptr; }},
        {"zvSerializeDoc", "document",
         [] { return zvSerializeDoc(nullptr, "x.xml", nullptr, nullptr, 1) == 2; }},
    };
    for (const auto& c : cases) {
        // Empties the log before each call, because the check below expects exactly one record.
        log.take();
        EXPECT_TRUE(c.call()) << c.name;
        const auto records = log.take();
        // Stops the test if the count is wrong, since the lines below index the first record.
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0].level, 'e');
        EXPECT_EQ(records[0].code, 0u);
        EXPECT_EQ(records[0].message, std::string(c.name) + ": invalid " + c.what + ".");
    }
    // The zvReadNode row captures info by reference, so this shows that the refused read did not
    // write it.
    EXPECT_EQ(info, nullptr);
}

// A document made only of zvModifyNode edits, checked in its serialized form.
TEST(ZvModifyNode, BuildsADocumentFromNothing) {
    CZvDocument* doc = nullptr;
    CZvTraverser* root = nullptr;
    ASSERT_EQ(zvCreateDoc(&doc, &root, nullptr, nullptr, 0, "cmd"), 0u);
    Record id("id", "42");
    ASSERT_NE(zvModifyNode(root, id.info, ZV_OP_ADD_ATTRIBUTE), nullptr);
    Record job("job", "print");
    job.attr("copies", "2").attr("duplex", "yes");
    // opts points into the record of job, so everything appended to it becomes a grandchild of job
    // when job is added below.
    zvnodeinfo_t* opts = job.child("options");
    // Given as plain text. Escaping is left to the serializer, which must write &amp; and &lt; for
    // it, and the reader at the end must give the plain text back.
    Record::appendChild(opts, "tray", "A4 & <letter>");
    zvnodeinfo_t* note = Record::appendChild(opts, "note", "x < y");
    // Marks this value as CDATA. The test does not look at how it is written, only that the value
    // read back is still "x < y".
    note->cdata = 1;
    CZvTraverser* added = zvModifyNode(root, job.info, ZV_OP_ADD_CHILD);
    ASSERT_NE(added, nullptr);
    Record status("status", "new");
    CZvTraverser* st = zvModifyNode(root, status.info, ZV_OP_ADD_CHILD);
    // Modify needs only the value, so a record without a name is accepted and the element keeps
    // the name status.
    Record done(nullptr, "done");
    ASSERT_EQ(zvModifyNode(st, done.info, ZV_OP_MODIFY), st);
    Record gone("gone");
    CZvTraverser* g = zvModifyNode(root, gone.info, ZV_OP_ADD_CHILD);
    // gone is the last child, so the result is a cursor on the parent; null would mean that the
    // removal failed.
    ASSERT_NE(zvModifyNode(g, nullptr, ZV_OP_REMOVE), nullptr);
    // These two bytes are not allowed as characters in XML 1.0, so they show that the data is
    // attached after the document and not parsed as part of it.
    ASSERT_EQ(zvSetAppData(doc, reinterpret_cast<const unsigned char*>("\x01\x02"), 2), 0u);

    const std::string text = serialized(doc);
    EXPECT_NE(text.find("<cmd id=\"42\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<job copies=\"2\" duplex=\"yes\">print"), std::string::npos) << text;
    EXPECT_NE(text.find("<tray>A4 &amp; &lt;letter&gt;</tray>"), std::string::npos) << text;
    EXPECT_NE(text.find("<status>done</status>"), std::string::npos) << text;
    EXPECT_EQ(text.find("gone"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 8), "</cmd>\x01\x02");

    CZvTraverser* reRoot = nullptr;
    CZvDocument* again = open(text, &reRoot);
    const zvnodeinfo_t* info = nullptr;
    ASSERT_EQ(zvReadNode(reRoot, &info), 0u);
    // Two children are left, job and status; gone was added and removed again before serializing.
    ASSERT_EQ(+info->nchildren, 2u);
    const zvnodeinfo_t& jobInfo = info->children[0];
    EXPECT_STREQ(jobInfo.name, "job");
    EXPECT_STREQ(jobInfo.value, "print");
    ASSERT_EQ(+jobInfo.nattrs, 2u);
    EXPECT_STREQ(jobInfo.attrs[1].value, "yes");
    ASSERT_EQ(+jobInfo.nchildren, 1u);
    // The one child of job is options, and its two children are tray and note, in the order they
    // were appended.
    ASSERT_EQ(+jobInfo.children[0].nchildren, 2u);
    EXPECT_STREQ(jobInfo.children[0].children[0].value, "A4 & <letter>");
    EXPECT_STREQ(jobInfo.children[0].children[1].value, "x < y");
    // Writing the reloaded document gives the same text, application data included, so nothing was
    // lost or reordered on the way.
    EXPECT_EQ(serialized(again), text);
    zvCloseDoc(again);
    zvCloseDoc(doc);
}

}  // namespace
