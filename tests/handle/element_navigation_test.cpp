// The element navigation functions: moves between elements over other node
// kinds, the document node as the root's parent, names under the size
// protocol, handle identity, and the records of every failure.
#include <gtest/gtest.h>

#include <string>

#include "element_handles.h"
#include "log_capture.h"
#include "zorvik/zorvik.hpp"

namespace {

using element_handles::Handles;
using element_handles::loadDocument;
using element_handles::nameOf;
using element_handles::pointerText;

// Loads small XML documents and walks them through element handles, checking results, error codes
// and log records. A test starts with load(), which stores the document in doc_ and returns its
// root handle, the starting point for further calls. Here code 0 means success, 1 that there is no
// such node, 2 a null argument and 3 a buffer that is too short. New handles are either given to
// handles_ or released by the test itself. TearDown runs before the fixture's members are
// destroyed, so handles_ still exists when the document goes.
class HandleNavigation : public ::testing::Test {
protected:
    void TearDown() override { DeleteDoc(doc_); }

    // Overwrites doc_ without freeing what it held, so a test that loads more than once must
    // delete the earlier document first. The start value 99 is none of the expected codes, so a
    // call that leaves code unwritten fails the check for 0.
    void* load(const std::string& text) {
        doc_ = loadDocument(text);
        unsigned int code = 99;
        void* root = handles_.keep(GetDocumentElement(doc_, &code));
        EXPECT_EQ(code, 0u);
        return root;
    }

    LogCapture log_;
    void* doc_ = nullptr;
    Handles handles_;
};

// The root's children are text t, b, text u, a comment, an instruction, c and text v. First and
// last child must therefore skip t and v, and the step from b to c crosses three other nodes.
TEST_F(HandleNavigation, MovesStepOverTextCommentsAndInstructions) {
    void* root = load("<cmd>t<b/>u<!--c--><?pi x?><c/>v</cmd>");
    unsigned int code = 99;
    void* first = handles_.keep(GetFirstChild(root, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(nameOf(first), "b");
    void* last = handles_.keep(GetLastChild(root, &code));
    EXPECT_EQ(nameOf(last), "c");
    void* next = handles_.keep(GetNextSibling(first, &code));
    EXPECT_EQ(nameOf(next), "c");
    void* previous = handles_.keep(GetPreviousSibling(last, &code));
    EXPECT_EQ(nameOf(previous), "b");
    // Drops the records so far, so the count below covers just the two calls that run off the
    // ends.
    log_.take();

    code = 99;
    // Only the text t stands before b, so there is no element to return although a sibling node
    // exists.
    EXPECT_EQ(GetPreviousSibling(first, &code), nullptr);
    EXPECT_EQ(code, 1u);
    code = 99;
    EXPECT_EQ(GetNextSibling(last, &code), nullptr);
    EXPECT_EQ(code, 1u);
    // Only the adapter's debug records: no error for an expected end.
    const auto records = log_.take();
    ASSERT_EQ(records.size(), 2u);
    for (const LogRecord& record : records) {
        EXPECT_EQ(record.level, 'd');
        EXPECT_EQ(record.message, "element node notting.");
    }
}

// Both functions return null with code 1, but they log differently: GetFirstChild leaves an error
// record, GetLastChild a single debug record.
TEST_F(HandleNavigation, NoChildElement) {
    // An element without children at all gives no index to count down from.
    for (const char* text : {"<cmd>only text</cmd>", "<cmd/>"}) {
        void* root = load(text);
        log_.take();
        unsigned int code = 99;
        EXPECT_EQ(GetFirstChild(root, &code), nullptr) << text;
        EXPECT_EQ(code, 1u);
        EXPECT_TRUE(log_.has('e', "GetFirstChildOnNode() failed."));
        log_.take();
        code = 99;
        EXPECT_EQ(GetLastChild(root, &code), nullptr) << text;
        EXPECT_EQ(code, 1u);
        const auto records = log_.take();
        // The exact count matters: it proves that GetLastChild wrote no error next to its debug
        // record.
        ASSERT_EQ(records.size(), 1u) << text;
        EXPECT_EQ(records[0].level, 'd');
        EXPECT_EQ(records[0].message, "element node notting.");
        // The next pass overwrites doc_, so the document must go here. The null keeps TearDown
        // from deleting the last one a second time.
        DeleteDoc(doc_);
        doc_ = nullptr;
    }
}

TEST_F(HandleNavigation, TheParentOfTheRootIsTheDocumentNode) {
    void* root = load("<cmd><a/></cmd>");
    unsigned int code = 99;
    void* documentNode = handles_.keep(GetParentNode(root, &code));
    ASSERT_NE(documentNode, nullptr);
    EXPECT_EQ(code, 0u);
    // The document node has an empty name, which is a success: length 0 comes with code 0. The
    // return value alone cannot tell this from a failure.
    EXPECT_EQ(GetElementName(documentNode, nullptr, 0, &code), 0u);
    EXPECT_EQ(code, 0u);
    char name[4] = "xyz";
    // One byte is just enough for the terminator, so "xyz" becomes the empty string.
    EXPECT_EQ(GetElementName(documentNode, name, 1, &code), 0u);
    EXPECT_EQ(code, 0u);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(nameOf(handles_.keep(GetFirstChild(documentNode, &code))), "cmd");
    EXPECT_EQ(nameOf(handles_.keep(GetLastChild(documentNode, &code))), "cmd");

    log_.take();
    code = 99;
    // Here the climb ends: unlike the root, the document node has no parent, and the failure
    // leaves both a debug and an error record.
    EXPECT_EQ(GetParentNode(documentNode, &code), nullptr);
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(log_.has('d', "[NSXMLElement parent] is failed."));
    EXPECT_TRUE(log_.has('e', "GetParentOnNode() failed."));
}

TEST_F(HandleNavigation, EveryCallGivesANewHandleAndFreeingOneChangesNothing) {
    void* root = load("<cmd><a x=\"1\">t</a></cmd>");
    const std::string before = element_handles::compactXml(doc_);
    unsigned int code = 99;
    void* again = GetDocumentElement(doc_, &code);
    // Both handles are alive when compared, so different addresses prove separate handles and not
    // reused memory.
    EXPECT_NE(again, root);
    void* child = GetFirstChild(again, &code);
    void* sameChild = GetFirstChild(root, &code);
    EXPECT_NE(child, sameChild);
    // These handles were not given to handles_, so the test frees them itself. The child obtained
    // through root must still work after its twin and the second root handle are gone.
    DeleteNode(child);
    DeleteNode(again);
    EXPECT_EQ(nameOf(sameChild), "a");
    DeleteNode(sameChild);
    EXPECT_EQ(element_handles::compactXml(doc_), before);
}

TEST_F(HandleNavigation, NamesUnderTheSizeProtocol) {
    void* root = load("<p:item xmlns:p=\"urn:p\" xmlns=\"urn:d\"/>");
    unsigned int code = 99;
    // A null buffer of size 0 asks for the length, which excludes the terminator: "p:item" gives
    // 6, so the caller must provide 7 bytes.
    EXPECT_EQ(GetElementName(root, nullptr, 0, &code), 6u);
    EXPECT_EQ(code, 0u);
    char buffer[8] = "#######";
    // Six bytes hold the letters but not the terminator. The call returns 0 with code 3 and writes
    // nothing, not even a cut-off name.
    EXPECT_EQ(GetElementName(root, buffer, 6, &code), 0u);
    EXPECT_EQ(code, 3u);
    EXPECT_STREQ(buffer, "#######");
    EXPECT_TRUE(log_.has('e', "bufSize is short. bufSize[6], srcBufSize[7]"));
    EXPECT_TRUE(log_.has('e', "Convert NSString to C String failed."));
    EXPECT_EQ(GetElementName(root, buffer, 7, &code), 6u);
    EXPECT_EQ(code, 0u);
    EXPECT_STREQ(buffer, "p:item");

    // Namespace declarations come as "xmlns:" and their prefix.
    void* members[2] = {};
    unsigned long count = 0;
    ASSERT_EQ(GetAttributes(root, members, 2, &count, &code), 2u);
    handles_.keep(members[0]);
    handles_.keep(members[1]);
    EXPECT_EQ(nameOf(members[0]), "xmlns:p");
    // The default namespace has no prefix, so its name ends at the colon.
    EXPECT_EQ(nameOf(members[1]), "xmlns:");
}

TEST_F(HandleNavigation, KindTests) {
    void* root = load("<cmd a=\"1\" xmlns:p=\"urn:p\"><![CDATA[x]]></cmd>");
    // The list puts the attribute a at index 0 and the declaration of p at index 1, and the kind
    // checks below rely on that order.
    void* members[2] = {};
    unsigned long count = 0;
    unsigned int code = 99;
    ASSERT_EQ(GetAttributes(root, members, 2, &count, &code), 2u);
    handles_.keep(members[0]);
    handles_.keep(members[1]);
    EXPECT_TRUE(NodeIsAttribute(members[0]));
    EXPECT_FALSE(NodeIsAttribute(members[1]));  // a namespace node
    EXPECT_FALSE(NodeIsAttribute(root));
    EXPECT_FALSE(NodeIsAttribute(nullptr));
    // The root gives false even though its only child is a CDATA section. The cast gives the null
    // entry the type void*, since a braced list needs one common element type.
    for (void* handle : {root, members[0], members[1], static_cast<void*>(nullptr)})
        EXPECT_FALSE(NodeHasCData(handle));
}

// A bare engine node, as the adapter hands one out, is given up with ReleaseNode.
TEST_F(HandleNavigation, ReleaseNodeGivesUpABareNode) {
    load("<cmd/>");
    // The document handle points to the adapter's own document object, so the cast reaches its
    // methods directly. The node returned is not an element handle, so it goes to ReleaseNode and
    // not into handles_ or DeleteNode.
    void* bare = static_cast<CZorvik_DomDoc*>(doc_)->GetRootElement();
    ASSERT_NE(bare, nullptr);
    ReleaseNode(bare);
    ReleaseNode(nullptr);
    EXPECT_EQ(element_handles::compactXml(doc_), "<cmd></cmd>");
}

using Navigation = void* (*)(void*, unsigned int*);

// Captureless lambdas convert to plain function pointers, so all five functions fit the Navigation
// type and run through the same checks.
TEST_F(HandleNavigation, BadParameters) {
    void* root = load("<cmd><a/></cmd>");
    const struct {
        const char* name;
        Navigation call;
    } functions[] = {
        {"GetFirstChild", GetFirstChild},
        {"GetLastChild", [](void* e, unsigned int* c) { return GetLastChild(e, c); }},
        {"GetPreviousSibling", [](void* e, unsigned int* c) { return GetPreviousSibling(e, c); }},
        {"GetNextSibling", GetNextSibling},
        {"GetParentNode", GetParentNode},
    };
    unsigned int code = 99;
    for (const auto& function : functions) {
        code = 99;
        EXPECT_EQ(function.call(nullptr, &code), nullptr) << function.name;
        EXPECT_EQ(code, 2u) << function.name;
        EXPECT_TRUE(log_.has('e', "Bad parameter. element[" + pointerText(nullptr) + "] pErrCode[" +
                                      pointerText(&code) + "]"))
            << function.name;
        // Without a place for the code, the null result and the log record are all that reports
        // the failure.
        EXPECT_EQ(function.call(root, nullptr), nullptr) << function.name;
        EXPECT_TRUE(log_.has('e', "Bad parameter. element[" + pointerText(root) + "] pErrCode[" +
                                      pointerText(nullptr) + "]"))
            << function.name;
    }
    code = 99;
    EXPECT_EQ(GetDocumentElement(nullptr, &code), nullptr);
    EXPECT_EQ(code, 2u);
    EXPECT_TRUE(log_.has('e', "Bad parameter. document[" + pointerText(nullptr) + "] pErrCode[" +
                                  pointerText(&code) + "]"));
    EXPECT_EQ(GetDocumentElement(doc_, nullptr), nullptr);
    code = 99;
    EXPECT_EQ(GetElementName(nullptr, nullptr, 0, &code), 0u);
    EXPECT_EQ(code, 2u);
    EXPECT_EQ(GetElementName(root, nullptr, 0, nullptr), 0u);

    // Clears the error records made above, so that the single record expected next can only come
    // from DeleteNode. A null handle is noted at debug level, not as an error.
    log_.take();
    DeleteNode(nullptr);
    const auto records = log_.take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, 'd');
    EXPECT_EQ(records[0].message, "Bad parameter. node[" + pointerText(nullptr) + "]");
}

TEST_F(HandleNavigation, ADocumentWithoutRoot) {
    void* root = load("<cmd/>");
    // Removing the root leaves a valid document with nothing in it. That is why the next call
    // gives code 1 for a missing node and not 2 for a bad parameter.
    ASSERT_EQ(RemoveElement(root), 0u);
    unsigned int code = 99;
    EXPECT_EQ(GetDocumentElement(doc_, &code), nullptr);
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(log_.has('e', "[NSXMLDocument rootElement] is failed."));
    EXPECT_TRUE(log_.has('e', "GetRootElemetNode() failed."));
}

}  // namespace
