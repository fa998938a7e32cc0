// Editing through cursors: values, removal, attributes and whole subtrees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"
#include "traverser_test_support.h"

namespace {

using namespace traverser_test;
using Names = std::vector<std::string>;

// Opens small documents, edits them through cursors and judges each edit by the cursor it returns,
// the last error, the log and the serialized text. New nodes are described by a Record, whose info
// tree goes to zvModifyNode or add(); the results are then found again by child and attribute
// lists or read back as records. Tests of refused edits serialize the document before and after
// and expect the same text, the one exception being an element added with a bad attribute value.
// The last error is reset before repeated attempts, so that each one has to set its own code.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Holds one open document and its root cursor for a test. load() overwrites both without closing
// anything, so a test that loads more than once must close the earlier document itself; TearDown
// closes whatever doc_ holds at the end.
class Editing : public ::testing::Test {
protected:
    void load(const std::string& xml) { doc_ = open(xml, &root_); }
    void TearDown() override { zvCloseDoc(doc_); }
    CZvDocument* doc_ = nullptr;
    CZvTraverser* root_ = nullptr;
};

TEST_F(Editing, ModifyReplacesTheValueOfElementsAndAttributes) {
    load("<cmd><x a=\"1\">old<child/></x></cmd>");
    CZvTraverser* x = zvGetChild(root_, "x");
    EXPECT_EQ(x->modify("new", true), x);
    EXPECT_EQ(zvGetChild(x, nullptr), nullptr);  // the children are gone
    EXPECT_EQ(valueOf(x), "new");
    CZvTraverser* a = zvGetAttribute(x, "a");
    EXPECT_EQ(a->modify("2", false), a);
    EXPECT_TRUE(contains(serialized(doc_), "<x a=\"2\">new</x>"));

    const std::string before = serialized(doc_);
    EXPECT_EQ(x->modify(nullptr, false), nullptr);
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_FAILED);
    EXPECT_EQ(serialized(doc_), before);
}

TEST_F(Editing, RemoveGoesOnWithTheNextSiblingElseTheParent) {
    load("<cmd a=\"1\" b=\"2\"><x/><y/><z/></cmd>");
    CZvTraverser* x = zvGetChild(root_, "x");
    EXPECT_EQ(nameOf(zvModifyNode(x, nullptr, ZV_OP_REMOVE)), "y");
    CZvTraverser* z = zvGetChild(root_, "z");
    // z is the last child, so its parent comes back, although y still stands before it: a previous
    // sibling is not chosen.
    EXPECT_EQ(nameOf(zvModifyNode(z, nullptr, ZV_OP_REMOVE)), "cmd");
    CZvTraverser* a = zvGetAttribute(root_, "a");
    // For an attribute the result is the owning element, even though another attribute, b, follows
    // it.
    EXPECT_EQ(nameOf(zvModifyNode(a, nullptr, ZV_OP_REMOVE)), "cmd");
    EXPECT_EQ(listNames(zvGetAttribute(root_, nullptr)), (Names{"b"}));
    EXPECT_EQ(listNames(zvGetChild(root_, nullptr)), (Names{"y"}));
    // The removed node's cursor stays usable on its detached node.
    EXPECT_EQ(nameOf(x), "x");
}

TEST_F(Editing, TheDocumentNodeCannotBeRemoved) {
    load("<cmd><x/></cmd>");
    LogCapture log;
    // The parent of the root element is the document node, which an ordinary cursor move reaches,
    // so removal has to refuse it.
    CZvTraverser* top = zvGetParent(root_);
    const std::string before = serialized(doc_);
    log.take();
    EXPECT_EQ(zvModifyNode(top, nullptr, ZV_OP_REMOVE), nullptr);
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_FAILED);
    EXPECT_TRUE(logged(log.take(), 'e', "failed to remove node."));
    EXPECT_EQ(serialized(doc_), before);
}

TEST_F(Editing, AddAttributeSetsAndReturnsAOneMemberList) {
    load("<cmd a=\"1\"></cmd>");
    Record set("a", "2");
    CZvTraverser* a = zvModifyNode(root_, set.info, ZV_OP_ADD_ATTRIBUTE);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(zvListGetCount(a), 1u);
    EXPECT_EQ(valueOf(a), "2");
    Record fresh("n", "v");
    EXPECT_EQ(valueOf(zvModifyNode(root_, fresh.info, ZV_OP_ADD_ATTRIBUTE)), "v");
    EXPECT_EQ(listNames(zvGetAttribute(root_, nullptr)), (Names{"a", "n"}));
}

TEST_F(Editing, AddChildBuildsTheWholeRecord) {
    load("<cmd><first/></cmd>");
    Record job("job", "text");
    job.attr("id", "1").attr("mode", "fast");
    zvnodeinfo_t* part = job.child("part", "p");
    Record::addAttr(part, "kind", "x");
    Record::appendChild(part, "leaf", "v");
    // A null value still makes an element, written as a start and an end tag with nothing between
    // them.
    Record::appendChild(job.info, "tail", nullptr);

    CZvTraverser* added = zvModifyNode(root_, job.info, ZV_OP_ADD_CHILD);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(nameOf(added), "job");
    EXPECT_EQ(listNames(zvGetChild(root_, nullptr)), (Names{"first", "job"}));
    const std::string text = serialized(doc_);
    EXPECT_TRUE(contains(text, "<job id=\"1\" mode=\"fast\">")) << text;
    EXPECT_TRUE(contains(text, "<part kind=\"x\">")) << text;
    EXPECT_TRUE(contains(text, "<leaf>v</leaf>")) << text;
    EXPECT_TRUE(contains(text, "<tail></tail>")) << text;
    EXPECT_EQ(listNames(zvGetChild(added, nullptr)), (Names{"part", "tail"}));
}

TEST_F(Editing, AddChildPassesTheDefaultNamespace) {
    load("<cmd></cmd>");
    Record withNs("item");
    withNs.info->nsuri = strdup("urn:x");
    Record without("plain");
    ASSERT_NE(zvModifyNode(root_, withNs.info, ZV_OP_ADD_CHILD), nullptr);
    // Added after the record that has a namespace, so a default namespace carried over from one
    // add to the next would show up as a declaration on plain.
    ASSERT_NE(zvModifyNode(root_, without.info, ZV_OP_ADD_CHILD), nullptr);
    const std::string text = serialized(doc_);
    EXPECT_TRUE(contains(text, "<item xmlns=\"urn:x\">")) << text;
    EXPECT_TRUE(contains(text, "<plain></plain>")) << text;
}

TEST_F(Editing, AddRefusesOtherOperationsAndAttributeCursors) {
    load("<cmd a=\"1\"></cmd>");
    LogCapture log;
    Record rec("x", "v");
    const std::string before = serialized(doc_);
    for (unsigned int op : {ZV_OP_REMOVE, ZV_OP_MODIFY, 0u}) {
        log.take();
        doc_->setLastError(0);
        EXPECT_EQ(root_->add(rec.info, op), nullptr);
        EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_PARAM);
        EXPECT_TRUE(logged(log.take(), 'e', "invalid operation : " + std::to_string(op) + "."));
    }
    CZvTraverser* a = zvGetAttribute(root_, "a");
    // On an attribute cursor the kind of node is checked before the operation: even 7, which is no
    // add operation, brings the message about the attribute node and not "invalid operation : 7.".
    for (unsigned int op : {ZV_OP_ADD_CHILD, ZV_OP_ADD_ATTRIBUTE, 7u}) {
        doc_->setLastError(0);
        EXPECT_EQ(a->add(rec.info, op), nullptr);
        EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_PARAM);
        EXPECT_TRUE(logged(log.take(), 'e',
                           "cannot add child or attribute node, because this is an attribute "
                           "node."));
    }
    EXPECT_EQ(serialized(doc_), before);
}

// A subtree read from the document and added back comes back whole, its
// namespace declarations included, and the document still loads from what it
// serializes to.
TEST_F(Editing, ASubtreeReadAndAddedBackKeepsItsChildren) {
    load(
        "<cmd><src xmlns:p=\"urn:p\" a=\"1\"><p:c>v</p:c><d xmlns=\"urn:d\" e=\"f\"><g/></d>"
        "</src><dst/></cmd>");
    const zvnodeinfo_t* original = nullptr;
    ASSERT_EQ(zvReadNode(zvGetChild(root_, "src"), &original), 0u);
    // Ordinary attributes come before namespace declarations in a record: a is at index 0 and
    // xmlns:p at index 1, though the document writes them the other way round. The unary plus
    // passes a plain value, since ASSERT_EQ binds its arguments by reference.
    ASSERT_EQ(+original->nattrs, 2u);
    EXPECT_STREQ(original->attrs[1].name, "xmlns:p");
    EXPECT_STREQ(original->attrs[1].value, "urn:p");
    CZvTraverser* copy = zvModifyNode(zvGetChild(root_, "dst"), original, ZV_OP_ADD_CHILD);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(listNames(zvGetChild(copy, nullptr)), (Names{"p:c", "d"}));
    const zvnodeinfo_t* copied = nullptr;
    ASSERT_EQ(zvReadNode(copy, &copied), 0u);
    ASSERT_EQ(+copied->nchildren, 2u);
    EXPECT_STREQ(copied->children[0].value, "v");
    EXPECT_STREQ(copied->children[1].attrs[0].value, "f");

    const std::string text = serialized(doc_);
    CZvTraverser* reloadedRoot = nullptr;
    CZvDocument* reloaded = open(text, &reloadedRoot);
    ASSERT_NE(reloaded, nullptr) << text;
    const zvnodeinfo_t* again = nullptr;
    // The copy as reloaded from text is compared with the record read before the edit, so that
    // earlier record has to stay readable after its document was changed.
    ASSERT_EQ(zvReadNode(zvGetChild(reloadedRoot, "dst/src"), &again), 0u) << text;
    std::string diff;
    EXPECT_TRUE(sameRecord(original, again, &diff)) << diff << "\n" << text;
    zvCloseDoc(reloaded);
}

// An attribute name becomes an XPath step: one that is not an XML name could
// select other nodes, and a replace after it would hit them.
TEST_F(Editing, AttributeNamesThatAreNotXmlNamesAreRefused) {
    load("<cmd keep=\"1\"><x keep=\"2\"/></cmd>");
    LogCapture log;
    const std::string before = serialized(doc_);
    // Taken as an XPath step, x|/cmd would be a union that also selects the root element, and *
    // would match whatever attribute is there. The last name is not valid UTF-8.
    const char* names[] = {"x|/cmd", "a b", "", "1a", "a/b", "@a", "*", "a[1]", "\xff\xfe"};
    for (const char* name : names) {
        Record rec(name, "v");
        doc_->setLastError(0);
        EXPECT_EQ(zvModifyNode(root_, rec.info, ZV_OP_ADD_ATTRIBUTE), nullptr) << name;
        EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_PARAM) << name;
    }
    EXPECT_TRUE(logged(log.take(), 'e', "invalid attribute name[x|/cmd]."));
    EXPECT_EQ(serialized(doc_), before);
    const char* accepted[] = {"xmlns:q", "_a.b-c", "\xc3\xa9t\xc3\xa9"};
    for (const char* name : accepted) {
        doc_->setLastError(0);
        root_->addAttribute(name, "v");
        // ZV_ERR_PARAM is the code of a refused name, so it alone is ruled out; whether the
        // attribute was added is read from the serialized text.
        EXPECT_NE(zvGetLastError(doc_), ZV_ERR_PARAM) << name;
        EXPECT_TRUE(contains(serialized(doc_), std::string(name) + "=\"v\"")) << name;
    }
}

TEST_F(Editing, ADeepCallerBuiltRecordIsAddedWhole) {
    load("<cmd></cmd>");
    const unsigned long depth = 100000;
    Record top("d");
    zvnodeinfo_t* level = top.info;
    // The top record is level 1, so counting from 1 adds 99999 levels below it and makes 100000 in
    // all.
    for (unsigned long i = 1; i < depth; ++i) level = Record::appendChild(level, "d", nullptr);
    CZvTraverser* added = zvModifyNode(root_, top.info, ZV_OP_ADD_CHILD);
    ASSERT_NE(added, nullptr);
    unsigned long levels = 0;
    const zvnodeinfo_t* info = nullptr;
    ASSERT_EQ(zvReadNode(added, &info), 0u);
    // Follows the first child until a level has none. This is a loop because one call per level
    // could exhaust the stack at this depth.
    for (const zvnodeinfo_t* n = info; n != nullptr; n = n->nchildren ? &n->children[0] : nullptr)
        ++levels;
    EXPECT_EQ(levels, depth);
}

}  // namespace

namespace {

// Text XML cannot carry would leave a document that no longer loads: every
// edit refuses it with the reason and leaves the document as it was.
TEST_F(Editing, TextXmlCannotCarryIsRefused) {
    const std::string reason = "text holds a character XML cannot carry (U+0002).";
    // Each value names the place in an edit where the forbidden character goes. kAddElementName
    // differs: its name, p: with nothing after the colon, is what gets refused, so another message
    // is expected.
    enum Edit {
        kModifyElement,
        kModifyCData,
        kModifyAttribute,
        kAddValue,
        kAddNamespace,
        kAddAttributeValue,
        kAddPairValue,
        kAddElementName
    };
    for (Edit edit : {kModifyElement, kModifyCData, kModifyAttribute, kAddValue, kAddNamespace,
                      kAddAttributeValue, kAddPairValue, kAddElementName}) {
        SCOPED_TRACE(edit);
        // Each pass opens its own document, since a refused pair leaves its element behind and
        // would spoil the passes after it.
        load("<cmd a=\"1\"><x>old</x></cmd>");
        LogCapture log;
        const std::string before = serialized(doc_);
        doc_->setLastError(0);
        // Starts out non-null, so a pass that assigned no result would fail the null check below.
        CZvTraverser* result = root_;
        // This record serves the four cases of the default branch; in the other passes it is built
        // but not added.
        Record child(edit == kAddElementName ? "p:" : "n", edit == kAddValue ? "v\x02" : "v");
        if (edit == kAddNamespace) child.info->nsuri = strdup("urn:\x02");
        if (edit == kAddPairValue) child.attr("k", "v\x02");
        Record pair("k", "v\x02");
        switch (edit) {
        case kModifyElement: result = zvGetChild(root_, "x")->modify("v\x02", false); break;
        case kModifyCData: result = zvGetChild(root_, "x")->modify("v\x02", true); break;
        case kModifyAttribute: result = zvGetAttribute(root_, "a")->modify("v\x02", false); break;
        case kAddAttributeValue:
            result = zvModifyNode(root_, pair.info, ZV_OP_ADD_ATTRIBUTE);
            break;
        default: result = zvModifyNode(root_, child.info, ZV_OP_ADD_CHILD); break;
        }
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_FAILED);
        const std::vector<LogRecord> records = log.take();
        const std::string expected =
            edit == kAddElementName ? "name[p:] is not an XML name." : reason;
        EXPECT_TRUE(logged(records, 'e', expected));
        // A refused pair leaves its element, as any failed pair does.
        if (edit != kAddPairValue) {
            EXPECT_EQ(serialized(doc_), before);
        }
        zvCloseDoc(doc_);
        // Cleared so that TearDown does not close the last document a second time; it passes null
        // to zvCloseDoc instead.
        doc_ = nullptr;
    }
}

}  // namespace
