// Handles and the document in every order of release: a handle keeps its
// node, never the document's tree; a node out of its tree lives while a
// handle holds it; a handle freed after its document is still safe. Run
// under the sanitizers and memcheck.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "element_handles.h"
#include "zorvik/zorvik.hpp"

namespace {

using element_handles::compactXml;
using element_handles::nameOf;
using element_handles::textOf;

enum Part { kDocument, kRoot, kChild, kAttribute, kDocumentNode, kListMember };

// Every order in which the document and five kinds of handle can go.
TEST(HandleLifetime, EveryOrderOfRelease) {
    std::vector<Part> order = {kDocument, kRoot, kChild, kAttribute, kDocumentNode, kListMember};
    std::sort(order.begin(), order.end());
    int orders = 0;
    do {
        void* doc = element_handles::loadDocument("<cmd><a k=\"v\">text<b/></a><c/></cmd>");
        unsigned int code = 99;
        void* parts[6] = {doc};
        parts[kRoot] = GetDocumentElement(doc, &code);
        parts[kChild] = GetFirstChild(parts[kRoot], &code);
        void* attribute = nullptr;
        unsigned long count = 0;
        GetAttributes(parts[kChild], &attribute, 1, &count, &code);
        parts[kAttribute] = attribute;
        parts[kDocumentNode] = GetParentNode(parts[kRoot], &code);
        void* hits[2] = {};
        unsigned long n = 0;
        SelectNodes(doc, "//c", hits, 2, &n);
        parts[kListMember] = hits[0];
        for (void* part : parts) ASSERT_NE(part, nullptr);

        bool documentAlive = true;
        for (Part part : order) {
            if (part == kDocument) {
                DeleteDoc(doc);
                documentAlive = false;
                continue;
            }
            // Every handle still reads its node, before and after the document goes.
            if (part == kChild) {
                EXPECT_EQ(textOf(GetElementText, parts[kChild]), "text");
            } else if (part == kAttribute) {
                EXPECT_EQ(textOf(GetAttributeValue, parts[kAttribute]), "v");
            } else if (part == kListMember) {
                EXPECT_EQ(nameOf(parts[kListMember]), "c");
            }
            DeleteNode(parts[part]);
            if (documentAlive) {
                EXPECT_EQ(compactXml(doc), "<cmd><a k=\"v\">text<b></b></a><c></c></cmd>");
            }
        }
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 720);
}

// Nodes that leave the tree live on in their handles, each alone.
TEST(HandleLifetime, NodesOutOfTheTreeLiveInTheirHandles) {
    void* doc = element_handles::loadDocument("<cmd><a>1</a><b>2</b><c>3</c><d>4</d></cmd>");
    unsigned int code = 99;
    void* root = GetDocumentElement(doc, &code);
    void* children[4] = {};
    unsigned long count = 0;
    ASSERT_EQ(GetAllChildElements(root, children, 4, &count, &code), 4u);

    EXPECT_EQ(RemoveElement(children[0]), 0u);                         // removed
    void* copy = ReplaceChild(root, children[3], children[1], &code);  // replaced and moved away
    void* moved = CreateElement(root, "e", nullptr, &code);
    void* appended = AppendChild(children[2], moved, &code);  // appended away
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(appended, nullptr);
    EXPECT_EQ(compactXml(doc), "<cmd><d>4</d><c>3<e></e></c></cmd>");
    DeleteDoc(doc);

    EXPECT_EQ(textOf(GetElementText, children[0]), "1");
    EXPECT_EQ(textOf(GetElementText, children[1]), "2");
    EXPECT_EQ(textOf(GetElementText, children[3]), "4");
    EXPECT_EQ(nameOf(moved), "e");
    // The root outlives its document in its handle, without a parent.
    EXPECT_EQ(GetParentNode(root, &code), nullptr);
    void* parentOfC = GetParentNode(children[2], &code);
    EXPECT_EQ(nameOf(parentOfC), "cmd");
    DeleteNode(parentOfC);
    EXPECT_EQ(nameOf(appended), "e");
    void* parentOfAppended = GetParentNode(appended, &code);
    EXPECT_EQ(nameOf(parentOfAppended), "c");
    for (void* handle : {children[0], children[1], children[2], children[3], copy, moved, appended,
                         root, parentOfAppended})
        DeleteNode(handle);
}

// A handle of a detached subtree holds the subtree, also after the handles
// of its inner nodes are gone, and edits on it stay within it.
TEST(HandleLifetime, EditingADetachedSubtree) {
    void* doc = element_handles::loadDocument("<cmd><a><b/></a></cmd>");
    unsigned int code = 99;
    void* root = GetDocumentElement(doc, &code);
    void* a = GetFirstChild(root, &code);
    void* b = GetFirstChild(a, &code);
    EXPECT_EQ(RemoveElement(a), 0u);
    DeleteDoc(doc);
    DeleteNode(root);
    void* x = CreateElementWithValue(b, "x", "y", nullptr, 1, &code);
    ASSERT_NE(x, nullptr);
    void* hits[2] = {};
    unsigned long n = 0;
    EXPECT_EQ(SelectNodesInElement(a, "//x", hits, 2, &n), 0u);  // a tree outside any document
    EXPECT_EQ(n, 1u);
    DeleteNode(hits[0]);
    DeleteNode(a);  // the subtree lives on in b and x
    EXPECT_EQ(textOf(GetElementText, b), "y");
    DeleteNode(b);
    EXPECT_EQ(textOf(GetElementValue, x), "y");
    DeleteNode(x);
}

}  // namespace
