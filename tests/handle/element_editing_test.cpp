// The element editing functions: what lands where, which handles name what
// afterwards, the refusals that keep a document loadable and whole, and the
// undo that takes out the very node added when no handle can be made.
#include <gtest/gtest.h>

#include <string>

#include "element_handles.h"
#include "failing_allocation.h"
#include "log_capture.h"
#include "zorvik/zorvik.hpp"

namespace {

using element_handles::childrenOf;
using element_handles::compactXml;
using element_handles::Handles;
using element_handles::nameOf;
using element_handles::pointerText;

// Each test works on one document at a time. The fixture keeps the handles it is given and
// releases them before the document they belong to.
class HandleEditing : public ::testing::Test {
protected:
    // The injected failure is switched off first so that it cannot hit the cleanup. Tests also
    // call this between table rows, and the framework calls it once more at the end. Resetting
    // doc_ makes the repeat harmless, since DeleteDoc() accepts null.
    void TearDown() override {
        failing_allocation::disarm();
        handles_.clear();
        DeleteDoc(doc_);
        doc_ = nullptr;
    }

    // Loads the document; the root's handle, then one per child element.
    std::vector<void*> load(const std::string& text) {
        // Overwrites doc_, so TearDown() has to run before a test loads another document.
        doc_ = element_handles::loadDocument(text);
        unsigned int code = 99;
        root_ = handles_.keep(GetDocumentElement(doc_, &code));
        EXPECT_EQ(code, 0u);
        return childrenOf(root_, handles_);
    }

    // The parent of a handle, or null when it is in no tree.
    void* parentOf(void* handle) {
        // The code is not checked: a null result is the answer here, meaning that the node has
        // been detached.
        unsigned int code = 99;
        return handles_.keep(GetParentNode(handle, &code));
    }

    // The tests need a handle to a node that is not an element. The root's parent is such a node;
    // doc_ is the document itself, not a node handle.
    void* documentNode() { return parentOf(root_); }

    LogCapture log_;
    void* doc_ = nullptr;
    void* root_ = nullptr;
    Handles handles_;
};

TEST_F(HandleEditing, CreateElement) {
    // The new element becomes the last child, behind the existing a. An empty URI counts as none,
    // like null. The prefixed name is kept whole, so nameOf() gives "p:item".
    const struct {
        const char* name;
        const char* uri;
        const char* added;
    } cases[] = {
        {"item", nullptr, "<item></item>"},
        {"item", "urn:u", "<item xmlns=\"urn:u\"></item>"},
        {"p:item", "urn:u", "<p:item></p:item>"},  // a prefix gets no declaration
        {"item", "", "<item></item>"},
    };
    for (const auto& c : cases) {
        load("<cmd><a/></cmd>");
        unsigned int code = 99;
        void* created = handles_.keep(CreateElement(root_, c.name, c.uri, &code));
        ASSERT_NE(created, nullptr) << c.name;
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(nameOf(created), c.name);
        EXPECT_EQ(compactXml(doc_), std::string("<cmd><a></a>") + c.added + "</cmd>");
        TearDown();
    }
}

TEST_F(HandleEditing, CreateElementWithValue) {
    // Any nonzero flag, 7 as well as 1, asks for a CDATA section, and only 0 escapes the text. An
    // empty value still makes an empty section, while a null value makes no content at all,
    // whatever the flag.
    const struct {
        const char* value;
        int cdata;
        const char* added;
    } cases[] = {
        {"v<", 0, "<x>v&lt;</x>"},        {"v<", 1, "<x><![CDATA[v<]]></x>"},
        {"v", 7, "<x><![CDATA[v]]></x>"}, {"", 1, "<x><![CDATA[]]></x>"},
        {nullptr, 1, "<x></x>"},
    };
    for (const auto& c : cases) {
        load("<cmd/>");
        unsigned int code = 99;
        EXPECT_NE(
            handles_.keep(CreateElementWithValue(root_, "x", c.value, nullptr, c.cdata, &code)),
            nullptr);
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(compactXml(doc_), std::string("<cmd>") + c.added + "</cmd>") << c.cdata;
        TearDown();
    }
}

TEST_F(HandleEditing, CreateRefusals) {
    load("<cmd/>");
    const std::string before = compactXml(doc_);
    void* document = documentNode();
    const struct {
        bool belowDocument;
        const char* name;
        const char* value;
        const char* record;
    } cases[] = {
        {true, "x", nullptr, "this node is not element."},
        {false, "1x", nullptr, "[NSXMLElement elementWithName:] is failed."},
        {false, "\xff", nullptr, "Convert C String to NSString failed."},
        {false, "x", "\xc3", "Convert C String to NSString failed."},
        {false, "x", "v\x02", "text holds a character XML cannot carry (U+0002)."},
        {false, "x", "\xef\xbf\xbf", "text holds a character XML cannot carry (U+FFFF)."},
        {false, "p:", nullptr, "name[p:] is not an XML name."},
        {false, ":x", nullptr, "name[:x] is not an XML name."},
        {false, "a:b:c", nullptr, "name[a:b:c] is not an XML name."},
        {false, "x\x01", nullptr,
         "name is not an XML name: text holds a character XML cannot carry (U+0001)."},
    };
    for (const auto& c : cases) {
        unsigned int code = 99;
        EXPECT_EQ(CreateElementWithValue(c.belowDocument ? document : root_, c.name, c.value,
                                         nullptr, 0, &code),
                  nullptr);
        EXPECT_EQ(code, 1u);
        EXPECT_TRUE(log_.has('e', c.record)) << c.record;
        EXPECT_TRUE(log_.has('e', "CreateElementOnNode() is failed."));
        EXPECT_EQ(compactXml(doc_), before);
        log_.take();
    }
    // The namespace name becomes a declaration's value: the same holds for it.
    unsigned int code = 99;
    EXPECT_EQ(CreateElement(root_, "x", "urn:\x02", &code), nullptr);
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(log_.has('e', "text holds a character XML cannot carry (U+0002)."));
    EXPECT_EQ(compactXml(doc_), before);
}

TEST_F(HandleEditing, CloneAppendsToTheEndOfTheParent) {
    // Only exactly 1 copies the content; 2 and -1 behave like 0. Attributes come along in either
    // case. The copy lands behind c, at the end of the parent, not next to the b it was made from.
    const struct {
        int deep;
        const char* copy;
    } cases[] = {
        {1, "<b k=\"v\">t<i></i></b>"},
        {0, "<b k=\"v\"></b>"},
        {2, "<b k=\"v\"></b>"},
        {-1, "<b k=\"v\"></b>"},
    };
    for (const auto& c : cases) {
        const std::vector<void*> children = load("<cmd><a/><b k=\"v\">t<i/></b><c/></cmd>");
        unsigned int code = 99;
        void* copy = handles_.keep(CloneElement(children[1], c.deep, &code));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(compactXml(doc_),
                  std::string("<cmd><a></a><b k=\"v\">t<i></i></b><c></c>") + c.copy + "</cmd>")
            << c.deep;
        TearDown();
    }
    load("<cmd/>");
    unsigned int code = 99;
    // A copy beside the root would be a second top-level element, so the root cannot be cloned.
    EXPECT_EQ(CloneElement(root_, 1, &code), nullptr);
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(log_.has('e', "[element parent] is RootNode."));
    EXPECT_TRUE(log_.has('e', "CloneNodeOnSameLevel() failed."));
    EXPECT_EQ(compactXml(doc_), "<cmd></cmd>");
}

TEST_F(HandleEditing, AppendMovesACopy) {
    const std::vector<void*> children = load("<cmd><a><x/></a><b/></cmd>");
    unsigned int code = 99;
    void* copy = handles_.keep(AppendChild(children[1], children[0], &code));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(code, 0u);
    // The node in the tree is a new one with its own handle. Code that goes on editing through the
    // old handle changes the detached original, not the document.
    EXPECT_NE(copy, children[0]);
    EXPECT_EQ(compactXml(doc_), "<cmd><b><a><x></x></a></b></cmd>");
    // The given handle names the detached original.
    EXPECT_EQ(parentOf(children[0]), nullptr);
    EXPECT_EQ(nameOf(children[0]), "a");
}

TEST_F(HandleEditing, AppendFromAnotherDocument) {
    load("<cmd/>");
    void* other = element_handles::loadDocument("<other><moved>m</moved></other>");
    unsigned int code = 99;
    // These handles are not given to the fixture, because they must be released before the other
    // document is deleted, and that happens inside this test.
    void* otherRoot = GetDocumentElement(other, &code);
    void* moved = GetFirstChild(otherRoot, &code);
    // Releasing the returned handle does not remove the node: the copy is still in the tree
    // afterwards. The handle moved also stays usable and has to be released separately.
    DeleteNode(AppendChild(root_, moved, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(compactXml(doc_), "<cmd><moved>m</moved></cmd>");
    EXPECT_EQ(compactXml(other), "<other></other>");
    DeleteNode(moved);
    DeleteNode(otherRoot);
    DeleteDoc(other);
}

// Moving a node into itself or below itself would take the subtree out of
// the document: refused, nothing changes.
TEST_F(HandleEditing, AppendAndReplaceRefuseTheNodeItselfAndItsAncestors) {
    const std::vector<void*> children = load("<cmd><a><b/></a><c/></cmd>");
    const std::string before = compactXml(doc_);
    void* b = childrenOf(children[0], handles_)[0];
    // In order: a into itself, a into its child b, the root into its grandchild b, and the root
    // into itself.
    const struct {
        void* target;
        void* added;
    } cases[] = {{children[0], children[0]}, {b, children[0]}, {b, root_}, {root_, root_}};
    for (const auto& c : cases) {
        unsigned int code = 99;
        EXPECT_EQ(AppendChild(c.target, c.added, &code), nullptr);
        EXPECT_EQ(code, 1u);
        EXPECT_TRUE(log_.has('e', "pAppendNode is this node or its ancestor."));
        EXPECT_EQ(compactXml(doc_), before);
    }
    unsigned int code = 99;
    // The same rule for a replacement: the node put in may be neither the parent it goes into nor
    // one above it. Here a would go below itself, and in the next call the root would go below a.
    EXPECT_EQ(ReplaceChild(children[0], children[0], b, &code), nullptr);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(ReplaceChild(children[0], root_, b, &code), nullptr);
    EXPECT_TRUE(log_.has('e', "pReplacedNode is this node or its ancestor."));
    EXPECT_TRUE(log_.has('e', "ReplaceChildNode() failed."));
    EXPECT_EQ(compactXml(doc_), before);
}

TEST_F(HandleEditing, TheDocumentNodeIsRefusedWhereAnElementIsNeeded) {
    const std::vector<void*> children = load("<cmd><a/></cmd>");
    const std::string before = compactXml(doc_);
    void* document = documentNode();
    unsigned int code = 99;
    // Below the document node a second top-level element could not be loaded back.
    EXPECT_EQ(InsertBefore(document, children[0], root_, &code), nullptr);
    EXPECT_EQ(code, 1u);
    // Here the parent is a proper element and the document node is the one to be inserted. Both
    // roles are checked, so each argument needs its own test for being an element.
    EXPECT_EQ(InsertBefore(root_, document, children[0], &code), nullptr);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(AppendChild(document, children[0], &code), nullptr);
    EXPECT_EQ(AppendChild(root_, document, &code), nullptr);
    EXPECT_EQ(ReplaceChild(root_, document, children[0], &code), nullptr);
    EXPECT_EQ(RemoveElement(document), 1u);
    EXPECT_TRUE(log_.has('e', "this node is not element."));
    EXPECT_TRUE(log_.has('e', "InsertBeforeNode() failed."));
    EXPECT_EQ(compactXml(doc_), before);
}

TEST_F(HandleEditing, InsertBeforeDuplicates) {
    const std::vector<void*> children = load("<cmd><a>1</a><b/><c/></cmd>");
    unsigned int code = 99;
    // The original stays where it is, unlike with AppendChild() and ReplaceChild(), which detach
    // it. The a therefore occurs twice afterwards.
    void* copy = handles_.keep(InsertBefore(root_, children[0], children[2], &code));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(compactXml(doc_), "<cmd><a>1</a><b></b><a>1</a><c></c></cmd>");
    EXPECT_EQ(parentOf(children[0]) != nullptr, true);
    // A child of another parent is no position here.
    void* inner = handles_.keep(CreateElement(children[1], "inner", nullptr, &code));
    EXPECT_EQ(InsertBefore(root_, children[0], inner, &code), nullptr);
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(log_.has('e', "pChild is not a child of this node."));
}

TEST_F(HandleEditing, ReplaceTakesTheChildsPlace) {
    // The two numbers are indexes into the children. In the first row c takes the place of a and
    // leaves its own, giving c, b. In the second, a leaves index 0 first, which moves c from 2 to
    // 1, so a position counted before that step would be one too high.
    const struct {
        const char* text;
        int replacing;
        int child;
        const char* after;
    } cases[] = {
        {"<cmd><a/><b/><c/></cmd>", 2, 0, "<cmd><c></c><b></b></cmd>"},
        // The replacing node stands before the child under the same parent.
        {"<cmd><a/><b/><c/></cmd>", 0, 2, "<cmd><b></b><a></a></cmd>"},
        {"<cmd><a/><b/><c/></cmd>", 0, 1, "<cmd><a></a><c></c></cmd>"},
        // A child replaced by itself: its copy in its own place.
        {"<cmd><a/><b k=\"1\"/><c/></cmd>", 1, 1, "<cmd><a></a><b k=\"1\"></b><c></c></cmd>"},
    };
    for (const auto& c : cases) {
        const std::vector<void*> children = load(c.text);
        unsigned int code = 99;
        void* copy =
            handles_.keep(ReplaceChild(root_, children[c.replacing], children[c.child], &code));
        ASSERT_NE(copy, nullptr) << c.after;
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(compactXml(doc_), c.after);
        // Both given handles still work and name nodes in no tree.
        EXPECT_EQ(parentOf(children[c.child]), nullptr);
        EXPECT_EQ(parentOf(children[c.replacing]), nullptr);
        // A detached node keeps its content, so its name can still be read through the old handle.
        EXPECT_FALSE(nameOf(children[c.child]).empty());
        TearDown();
    }
}

TEST_F(HandleEditing, ReplaceTheRootBelowTheDocumentNode) {
    const std::vector<void*> children = load("<cmd><new>n</new></cmd>");
    unsigned int code = 99;
    // Allowed below the document node, unlike an insert or append there, because one top-level
    // element is exchanged for another. The replacing node may come from inside the root it
    // replaces: it is an ancestor of neither the document node nor itself as parent.
    DeleteNode(ReplaceChild(documentNode(), children[0], root_, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(compactXml(doc_), "<new>n</new>");
}

TEST_F(HandleEditing, RemoveElement) {
    const std::vector<void*> children = load("<cmd><a>gone</a><b/></cmd>");
    EXPECT_EQ(RemoveElement(children[0]), 0u);
    EXPECT_EQ(compactXml(doc_), "<cmd><b></b></cmd>");
    // Removing takes the node out of the tree but does not destroy it: its text is still readable
    // while the handle is held.
    EXPECT_EQ(element_handles::textOf(GetElementText, children[0]), "gone");
    EXPECT_EQ(RemoveElement(root_), 0u);  // leaves the document without root
    unsigned int code = 99;
    // A document without a root is a permitted state, and asking for the root then gives null.
    EXPECT_EQ(GetDocumentElement(doc_, &code), nullptr);
    EXPECT_EQ(RemoveElement(nullptr), 2u);
    EXPECT_TRUE(log_.has('e', "Bad parameter. targetElement[" + pointerText(nullptr) + "]"));
}

TEST_F(HandleEditing, BadParameters) {
    const std::vector<void*> children = load("<cmd><a/></cmd>");
    const std::string before = compactXml(doc_);
    void* a = children[0];
    unsigned int code = 99;
    // These strings are the addresses as the messages print them. The records list the pointers in
    // parameter order, so the expected texts also catch swapped arguments.
    const std::string n = pointerText(nullptr);
    const std::string c = pointerText(&code);
    const std::string r = pointerText(root_);
    const std::string ah = pointerText(a);
    EXPECT_EQ(CreateElement(root_, nullptr, nullptr, &code), nullptr);
    EXPECT_EQ(code, 2u);
    EXPECT_TRUE(log_.has(
        'e', "Bad parameter. element[" + r + "] pElementName[" + n + "] pErrCode[" + c + "]"));
    code = 99;
    EXPECT_EQ(CreateElementWithValue(nullptr, "x", "v", nullptr, 0, &code), nullptr);
    EXPECT_EQ(code, 2u);
    // Without a place for the code the call is refused as well, though its other arguments would
    // do. The unchanged text at the end shows that no element was added.
    EXPECT_EQ(CreateElement(root_, "x", nullptr, nullptr), nullptr);
    code = 99;
    EXPECT_EQ(CloneElement(nullptr, 1, &code), nullptr);
    EXPECT_EQ(code, 2u);
    EXPECT_TRUE(log_.has('e', "Bad parameter. element[" + n + "] pErrCode[" + c + "]"));
    code = 99;
    EXPECT_EQ(AppendChild(root_, nullptr, &code), nullptr);
    EXPECT_EQ(code, 2u);
    EXPECT_TRUE(
        log_.has('e', "Bad parameter. element[" + r + "] pAppend[" + n + "] pErrCode[" + c + "]"));
    code = 99;
    EXPECT_EQ(ReplaceChild(root_, a, nullptr, &code), nullptr);
    EXPECT_EQ(code, 2u);
    EXPECT_TRUE(log_.has('e', "Bad parameter. element[" + r + "] replaceElement[" + ah +
                                  "] childElement[" + n + "] pErrCode[" + c + "]"));
    code = 99;
    EXPECT_EQ(InsertBefore(root_, nullptr, a, &code), nullptr);
    EXPECT_EQ(code, 2u);
    EXPECT_TRUE(log_.has('e', "Bad parameter. element[" + r + "] insertElement[" + n +
                                  "] childElement[" + ah + "] pErrCode[" + c + "]"));
    EXPECT_EQ(InsertBefore(root_, a, a, nullptr), nullptr);
    EXPECT_EQ(compactXml(doc_), before);
}

// When no handle can be made for the node added, exactly that node leaves
// the tree again, never an equal-looking sibling.
TEST_F(HandleEditing, UndoTakesOutTheNodeAddedByIdentity) {
    // The failure is aimed by allocation size, so only the making of a handle is hit and the node
    // itself is still built and added.
    const size_t handleSize = sizeof(CZorvik_DomNode);
    {
        const std::vector<void*> children = load("<cmd><x/><y/></cmd>");
        unsigned int code = 99;
        // Armed only after the load, whose own handles have the same size. It strikes once: the
        // parentOf() further down needs a new handle and gets one without a disarm.
        failing_allocation::failNth(handleSize, 1);
        EXPECT_EQ(CreateElement(root_, "x", nullptr, &code), nullptr);
        EXPECT_EQ(code, 1u);
        EXPECT_TRUE(log_.has('e', "new CZorvik_DomNode() failed."));
        EXPECT_TRUE(log_.has('e', "CreateZorvikDomNode() failed."));
        EXPECT_EQ(compactXml(doc_), "<cmd><x></x><y></y></cmd>");
        // The text cannot show which x was removed, because both look alike. That the first x
        // still has a parent shows that the added one went.
        EXPECT_NE(parentOf(children[0]), nullptr);

        // The copy of x stands next to the original before it is taken out.
        failing_allocation::failNth(handleSize, 1);
        EXPECT_EQ(InsertBefore(root_, children[0], children[1], &code), nullptr);
        EXPECT_EQ(code, 1u);
        EXPECT_EQ(compactXml(doc_), "<cmd><x></x><y></y></cmd>");
        EXPECT_NE(parentOf(children[0]), nullptr);

        // The clone is added behind y, so here the undo has to take the last child and leave the
        // equal first one.
        failing_allocation::failNth(handleSize, 1);
        EXPECT_EQ(CloneElement(children[0], 1, &code), nullptr);
        EXPECT_EQ(code, 1u);
        EXPECT_EQ(compactXml(doc_), "<cmd><x></x><y></y></cmd>");
        EXPECT_NE(parentOf(children[0]), nullptr);
        TearDown();
    }
    {
        // An append takes the copy out again; the moved node stays detached.
        const std::vector<void*> children = load("<cmd><x/><y/></cmd>");
        unsigned int code = 99;
        failing_allocation::failNth(handleSize, 1);
        // The failed call is not without effect: x was detached before its copy was added, so
        // after the undo neither of them is in the document. The content survives only through the
        // caller's handle.
        EXPECT_EQ(AppendChild(children[1], children[0], &code), nullptr);
        EXPECT_EQ(code, 1u);
        EXPECT_EQ(compactXml(doc_), "<cmd><y></y></cmd>");
        EXPECT_EQ(parentOf(children[0]), nullptr);
        TearDown();
    }
    {
        // A replacement stays: the replaced child cannot go back, the tree
        // only takes copies. Nothing else is touched.
        const std::vector<void*> children = load("<cmd><x/><y/><z/></cmd>");
        unsigned int code = 99;
        failing_allocation::failNth(handleSize, 1);
        // Code 1 does not mean an unchanged document here. z has already taken the place of x, and
        // only the handle to the new node is lacking; a caller who tries again would work on a
        // different tree.
        EXPECT_EQ(ReplaceChild(root_, children[2], children[0], &code), nullptr);
        EXPECT_EQ(code, 1u);
        EXPECT_TRUE(log_.has('e', "CreateZorvikDomNode() failed."));
        EXPECT_EQ(compactXml(doc_), "<cmd><z></z><y></y></cmd>");
    }
}

}  // namespace
