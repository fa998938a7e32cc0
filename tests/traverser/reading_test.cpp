// Reading cursors into node-info records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"
#include "traverser_test_support.h"

namespace {

using namespace traverser_test;

// Makes a null field printable and comparable: building a std::string from null is undefined, and
// "<null>" keeps a missing text distinct from an empty one.
std::string str(const char* text) { return text != nullptr ? text : "<null>"; }

class Reading : public ::testing::Test {
protected:
    // Meant to be called once per test, since TearDown closes just the document that doc_ holds
    // last.
    void load(const std::string& xml) { doc_ = open(xml, &root_); }
    void TearDown() override { zvCloseDoc(doc_); }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Tests that go
    // on to dereference the result after a possible failure check it for null themselves.
    const zvnodeinfo_t* read(CZvTraverser* cursor) {
        const zvnodeinfo_t* info = nullptr;
        EXPECT_EQ(zvReadNode(cursor, &info), 0u);
        return info;
    }
    CZvDocument* doc_ = nullptr;
    CZvTraverser* root_ = nullptr;
};

TEST_F(Reading, AnElementWithAttributesAndANestedChild) {
    load("<cmd><job id=\"1\" mode=\"fast\">text<part kind=\"x\"><leaf>v</leaf></part></job></cmd>");
    const zvnodeinfo_t* info = read(zvGetChild(root_, "job"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(str(info->name), "job");
    // The value is the element's own text; the "v" inside the nested leaf is not gathered into it.
    EXPECT_EQ(str(info->value), "text");
    EXPECT_EQ(+info->cdata, 0u);
    EXPECT_EQ(+info->nsuri, nullptr);
    ASSERT_EQ(+info->nattrs, 2u);
    EXPECT_EQ(str(info->attrs[0].name), "id");
    EXPECT_EQ(str(info->attrs[0].value), "1");
    EXPECT_EQ(str(info->attrs[1].name), "mode");
    EXPECT_EQ(str(info->attrs[1].value), "fast");
    ASSERT_EQ(+info->nchildren, 1u);
    const zvnodeinfo_t& part = info->children[0];
    EXPECT_EQ(str(part.name), "part");
    ASSERT_EQ(+part.nattrs, 1u);
    EXPECT_EQ(str(part.attrs[0].name), "kind");
    ASSERT_EQ(+part.nchildren, 1u);
    EXPECT_EQ(str(part.children[0].name), "leaf");
    EXPECT_EQ(str(part.children[0].value), "v");
    EXPECT_EQ(+part.children[0].nsuri, nullptr);
    EXPECT_EQ(+part.children[0].children, nullptr);
}

// Each index chain picks one node: children[1].children[0].children[0] goes from cmd to b, b1 and
// then b11.
TEST_F(Reading, ChildrenComeInDocumentOrderAtEveryLevel) {
    load("<cmd><a><a1/><a2/></a><b><b1><b11/></b1></b><c/></cmd>");
    const zvnodeinfo_t* info = read(root_);
    ASSERT_EQ(+info->nchildren, 3u);
    EXPECT_EQ(str(info->children[0].name), "a");
    EXPECT_EQ(str(info->children[0].children[1].name), "a2");
    EXPECT_EQ(str(info->children[1].children[0].children[0].name), "b11");
    EXPECT_EQ(str(info->children[2].name), "c");
}

// An attribute has no pairs or children of its own, and the child x of its owner element must not
// appear in its record.
TEST_F(Reading, AnAttributeCursor) {
    load("<cmd id=\"42\"><x/></cmd>");
    const zvnodeinfo_t* info = read(zvGetAttribute(root_, "id"));
    EXPECT_EQ(str(info->name), "id");
    EXPECT_EQ(str(info->value), "42");
    EXPECT_EQ(+info->cdata, 0u);
    EXPECT_EQ(+info->nattrs, 0u);
    EXPECT_EQ(+info->attrs, nullptr);
    EXPECT_EQ(+info->nchildren, 0u);
}

TEST_F(Reading, ALeafLeavesLastErrorZero) {
    LogCapture log;
    load("<cmd><leaf>v</leaf></cmd>");
    // Planting an error first means the ZV_ERR_NONE below shows that the read reset it, not that
    // it was never set. Finding no attributes and no children is logged at level 'i' and does not
    // count as a failure.
    doc_->setLastError(ZV_ERR_FAILED);
    const zvnodeinfo_t* info = read(zvGetChild(root_, "leaf"));
    EXPECT_EQ(+info->nattrs, 0u);
    EXPECT_EQ(+info->attrs, nullptr);
    EXPECT_EQ(+info->nchildren, 0u);
    EXPECT_EQ(+info->children, nullptr);
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_NONE);
    EXPECT_TRUE(logged(log.take(), 'i', "there's no node."));
}

// The declaration is written first in the XML but comes last in the record, so the order is not
// simply that of the source text.
TEST_F(Reading, ANamespaceDeclarationComesAfterTheAttributes) {
    load("<cmd><e xmlns:p=\"urn:p\" a=\"1\" p:b=\"2\"/></cmd>");
    const zvnodeinfo_t* info = read(zvGetChild(root_, "e"));
    ASSERT_EQ(+info->nattrs, 3u);
    EXPECT_EQ(str(info->attrs[0].name), "a");
    EXPECT_EQ(str(info->attrs[1].name), "p:b");
    EXPECT_EQ(str(info->attrs[2].name), "xmlns:p");
}

TEST_F(Reading, EveryMemberOfAnAttributeListReads) {
    load("<cmd xmlns:p=\"urn:p\" xmlns=\"urn:d\" a=\"1\"><x/></cmd>");
    std::vector<std::string> names;
    // A null name asks for all attributes, and zvListGetNext then walks the list until it returns
    // null.
    for (CZvTraverser* a = zvGetAttribute(root_, nullptr); a != nullptr; a = zvListGetNext(a)) {
        const zvnodeinfo_t* info = read(a);
        ASSERT_NE(info, nullptr);
        names.push_back(str(info->name));
        EXPECT_EQ(+info->nattrs, 0u);
        EXPECT_EQ(+info->nchildren, 0u);
    }
    // The default namespace declaration reads as "xmlns:", with the colon but no prefix. Reading
    // the whole element afterwards gives the same names at the same positions, with the URIs as
    // values.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "xmlns:p", "xmlns:"}));
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_NONE);
    const zvnodeinfo_t* info = read(root_);
    ASSERT_EQ(+info->nattrs, 3u);
    EXPECT_STREQ(info->attrs[1].value, "urn:p");
    EXPECT_STREQ(info->attrs[2].name, "xmlns:");
    EXPECT_STREQ(info->attrs[2].value, "urn:d");
}

TEST_F(Reading, EachReadIsANewRecordThatDoesNotFollowEdits) {
    load("<cmd><x>old</x></cmd>");
    CZvTraverser* x = zvGetChild(root_, "x");
    // This record is used again after the edit and the second read, so neither may release or
    // overwrite it. The modify call returns the same cursor, and the new value shows up only in
    // the second record.
    const zvnodeinfo_t* first = read(x);
    zvnodeinfo_t change = {};
    change.value = const_cast<char*>("new");
    ASSERT_EQ(zvModifyNode(x, &change, ZV_OP_MODIFY), x);
    const zvnodeinfo_t* second = read(x);
    EXPECT_NE(first, second);
    EXPECT_EQ(str(first->value), "old");
    EXPECT_EQ(str(second->value), "new");
}

TEST_F(Reading, TheDocumentNodeReadsWithTheWholeTree) {
    load("<cmd a=\"1\"><x/></cmd>");
    LogCapture log;
    // The root element's parent is the document node: its name is empty, it has no attributes, and
    // cmd is its one child.
    const zvnodeinfo_t* info = read(zvGetParent(root_));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(str(info->name), "");
    EXPECT_EQ(+info->nattrs, 0u);
    ASSERT_EQ(+info->nchildren, 1u);
    EXPECT_EQ(str(info->children[0].name), "cmd");
    EXPECT_EQ(+info->children[0].nattrs, 1u);
    EXPECT_EQ(+info->children[0].nchildren, 1u);
    for (const LogRecord& r : log.take()) EXPECT_NE(r.level, 'e') << r.message;
}

TEST_F(Reading, NullOutPointerIsRefused) {
    load("<cmd></cmd>");
    LogCapture log;
    EXPECT_EQ(zvReadNode(root_, nullptr), 1u);
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_PARAM);
    EXPECT_TRUE(logged(log.take(), 'e', "invalid parameter."));
}

// A tree far deeper than any call stack could follow: built through the
// traverser itself (no parser depth limit), read back whole.
TEST_F(Reading, AHundredThousandLevelsDeep) {
    load("<cmd></cmd>");
    const unsigned long depth = 100000;
    // One record serves for all the additions. Each call returns the cursor of the new element,
    // which becomes the parent for the next, and a null return ends the loop early.
    Record level("d");
    CZvTraverser* cursor = root_;
    for (unsigned long i = 0; i < depth && cursor != nullptr; ++i)
        cursor = zvModifyNode(cursor, level.info, ZV_OP_ADD_CHILD);
    ASSERT_NE(cursor, nullptr);
    const zvnodeinfo_t* info = read(root_);
    ASSERT_NE(info, nullptr);
    unsigned long seen = 0;
    // Walks down in a loop, since recursion would hit the very limit being tested. It counts one
    // step per parent with a single child: the root and all but the deepest d, which makes exactly
    // depth steps.
    for (const zvnodeinfo_t* n = info; n->nchildren == 1; n = &n->children[0]) ++seen;
    EXPECT_EQ(seen, depth);
}

}  // namespace
