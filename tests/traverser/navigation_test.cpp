// Cursor navigation and cursor lists: every step gives new cursors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"
#include "traverser_test_support.h"

namespace {

using namespace traverser_test;
using Names = std::vector<std::string>;

// Three a elements with a b between them, so that a lookup by name has to skip a sibling. The
// third a holds an element but no text of its own, and the root carries a namespace declaration
// ahead of two attributes.
const std::string kDoc =
    "<cmd xmlns:p=\"urn:p\" id=\"7\" kind=\"k\">"
    "<a n=\"1\">one</a><b/><a n=\"2\">two</a><a n=\"3\"><inner/></a><leaf/>"
    "</cmd>";

class Navigation : public ::testing::Test {
protected:
    void SetUp() override { doc_ = open(kDoc, &root_); }
    void TearDown() override { zvCloseDoc(doc_); }
    CZvDocument* doc_ = nullptr;
    CZvTraverser* root_ = nullptr;
};

TEST_F(Navigation, ChildrenWithoutNameAreAllChildElementsInOrder) {
    CZvTraverser* first = zvGetChild(root_, nullptr);
    EXPECT_EQ(listNames(first), (Names{"a", "b", "a", "a", "leaf"}));
    EXPECT_EQ(zvListGetCount(first), 5u);
}

TEST_F(Navigation, ChildrenByNameFormOneListCountedFromEachMember) {
    CZvTraverser* first = zvGetChild(root_, "a");
    ASSERT_NE(first, nullptr);
    std::vector<std::string> values;
    for (CZvTraverser* c = first; c != nullptr; c = zvListGetNext(c)) {
        // The count is the size of the whole list from every member, not the number of members
        // left: it is 3 at the last one too.
        EXPECT_EQ(zvListGetCount(c), 3u);
        values.push_back(valueOf(c));
    }
    // The third a has only the element inner, so its value is empty.
    EXPECT_EQ(values, (Names{"one", "two", ""}));
    // The same lookup gives a new list. If it had been joined to the first one, the count would be
    // more than 3.
    CZvTraverser* again = zvGetChild(root_, "a");
    EXPECT_NE(again, first);
    EXPECT_EQ(zvListGetCount(again), 3u);
}

TEST_F(Navigation, EmptyResultsAndFailuresOfChildLookups) {
    LogCapture log;
    CZvTraverser* leaf = zvGetChild(root_, "leaf");
    ASSERT_NE(leaf, nullptr);
    doc_->setLastError(ZV_ERR_FAILED);
    EXPECT_EQ(zvGetChild(leaf, nullptr), nullptr);
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_NONE);
    EXPECT_TRUE(logged(log.take(), 'i', "there's no node."));

    doc_->setLastError(ZV_ERR_FAILED);
    EXPECT_EQ(zvGetChild(root_, "nothing"), nullptr);
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_NONE);

    log.take();
    EXPECT_EQ(zvGetChild(root_, "a[["), nullptr);
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_FAILED);
    EXPECT_TRUE(logged(log.take(), 'e', "failed to get number of selected element nodes."));
}

TEST_F(Navigation, ChildExpressionsAreRelativeToTheCursor) {
    // The argument is an expression and not just a name: the predicate picks the second a, and
    // a/inner below reaches a grandchild of the root.
    EXPECT_EQ(listNames(zvGetChild(root_, "a[@n='2']")), (Names{"a"}));
    EXPECT_EQ(valueOf(zvGetChild(root_, "a[@n='2']")), "two");
    EXPECT_EQ(listNames(zvGetChild(root_, "a/inner")), (Names{"inner"}));
}

TEST_F(Navigation, AttributesByNameAndAll) {
    CZvTraverser* id = zvGetAttribute(root_, "id");
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(id->isAttribute());
    EXPECT_EQ(zvListGetCount(id), 1u);
    EXPECT_EQ(nameOf(id), "id");
    EXPECT_EQ(valueOf(id), "7");

    CZvTraverser* all = zvGetAttribute(root_, nullptr);
    // The declaration of p comes last although it is first in the source text. It is part of the
    // list but, as the next check shows, does not count as an attribute.
    EXPECT_EQ(listNames(all), (Names{"id", "kind", "xmlns:p"}));
    std::vector<bool> kinds;
    for (CZvTraverser* c = all; c != nullptr; c = zvListGetNext(c))
        kinds.push_back(c->isAttribute());
    EXPECT_EQ(kinds, (std::vector<bool>{true, true, false}));

    doc_->setLastError(ZV_ERR_FAILED);
    EXPECT_EQ(zvGetAttribute(root_, "missing"), nullptr);
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_NONE);
    CZvTraverser* b = zvGetChild(root_, "b");
    // An element without attributes is an empty result with no error, unlike the document node
    // further down, for which the same call is a failure.
    EXPECT_EQ(zvGetAttribute(b, nullptr), nullptr);
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_NONE);
}

TEST_F(Navigation, ParentOfAttributeElementAndRoot) {
    CZvTraverser* n = zvGetAttribute(zvGetChild(root_, "a[@n='3']"), "n");
    CZvTraverser* owner = zvGetParent(n);
    EXPECT_EQ(nameOf(owner), "a");
    // Three elements are named a, so the name alone would not do. Only the third has the child
    // inner, which proves that the cursor went back to the right owner.
    EXPECT_EQ(listNames(zvGetChild(owner, nullptr)), (Names{"inner"}));

    CZvTraverser* inner = zvGetChild(root_, "a/inner");
    EXPECT_EQ(nameOf(zvGetParent(inner)), "a");
    // The root's parent is the document node, whose name is empty.
    CZvTraverser* top = zvGetParent(root_);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(zvListGetCount(top), 1u);
    EXPECT_EQ(nameOf(top), "");
    // From the document node the normal child lookup leads back down to the root element.
    EXPECT_EQ(listNames(zvGetChild(top, nullptr)), (Names{"cmd"}));
}

TEST_F(Navigation, TheDocumentNodeHasNoParentAndNoAttributeList) {
    LogCapture log;
    CZvTraverser* top = zvGetParent(root_);
    ASSERT_NE(top, nullptr);
    log.take();
    EXPECT_EQ(zvGetParent(top), nullptr);
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_FAILED);
    EXPECT_TRUE(logged(log.take(), 'e', "failed to get parent node."));
    doc_->setLastError(ZV_ERR_NONE);
    EXPECT_EQ(zvGetAttribute(top, nullptr), nullptr);
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_FAILED);
    EXPECT_TRUE(logged(log.take(), 'e', "failed to get number of nodes."));
}

TEST_F(Navigation, NextSiblings) {
    CZvTraverser* first = zvGetChild(root_, nullptr);
    std::vector<std::string> names;
    // Goes from node to node by sibling and passes through elements of every name. Reaching the
    // end gives null and leaves no error.
    for (CZvTraverser* c = first; c != nullptr; c = zvGetNextSibling(c)) names.push_back(nameOf(c));
    EXPECT_EQ(names, (Names{"a", "b", "a", "a", "leaf"}));
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_NONE);

    CZvTraverser* id = zvGetAttribute(root_, "id");
    // kind comes after id, yet an attribute has no next sibling here. The call returns null and
    // leaves the last error as it was, so the preset code must still be there.
    doc_->setLastError(ZV_ERR_MEMORY);
    EXPECT_EQ(zvGetNextSibling(id), nullptr);
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_MEMORY);
}

TEST_F(Navigation, SelectNodesWithAndWithoutNamespaceDeclarations) {
    CZvTraverser* plain = zvXPathSelectNodes(root_, "a/@n", nullptr);
    // The prefix q is declared but not used in the expression, so the selection must be the same
    // as without declarations.
    CZvTraverser* declared = zvXPathSelectNodes(root_, "a/@n", "xmlns:q='urn:q'");
    EXPECT_EQ(listNames(plain), (Names{"n", "n", "n"}));
    EXPECT_EQ(listNames(declared), listNames(plain));
    // The path starts at the document and not at the cursor. b exists but has no x, so this is an
    // empty result and not an error.
    EXPECT_EQ(zvXPathSelectNodes(root_, "/cmd/b/x", nullptr), nullptr);
    EXPECT_EQ(zvGetLastError(doc_), ZV_ERR_NONE);
}

// The declarations passed with a selection bind prefixes the document does
// not declare; without them the same expression fails.
TEST(NavigationNamespaces, PrefixesOfTheSelectionsOwnDeclarations) {
    CZvTraverser* root = nullptr;
    CZvDocument* doc = open("<cmd><x:item xmlns:x=\"urn:q\" n=\"1\"/><item n=\"2\"/></cmd>", &root);
    EXPECT_EQ(zvXPathSelectNodes(root, "q:item/@n", nullptr), nullptr);
    EXPECT_EQ(zvGetLastError(doc), ZV_ERR_FAILED);
    doc->setLastError(ZV_ERR_NONE);
    CZvTraverser* found = zvXPathSelectNodes(root, "q:item/@n", "xmlns:q='urn:q'");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(zvListGetCount(found), 1u);
    EXPECT_EQ(valueOf(found), "1");
    zvCloseDoc(doc);
}

TEST_F(Navigation, NamesValuesAndKinds) {
    CZvTraverser* b = zvGetChild(root_, "b");
    EXPECT_EQ(valueOf(b), "");
    EXPECT_FALSE(b->isAttribute());
    EXPECT_FALSE(b->hasCData());
    CZvTraverser* kind = zvGetAttribute(root_, "kind");
    EXPECT_FALSE(kind->hasCData());
    EXPECT_EQ(valueOf(kind), "k");
}

TEST_F(Navigation, ALoneCursorIsAListOfOne) {
    // A cursor that came from no lookup still answers the list functions, so callers can loop over
    // it in the same way as over a longer list.
    EXPECT_EQ(zvListGetCount(root_), 1u);
    EXPECT_EQ(zvListGetNext(root_), nullptr);
}

}  // namespace
