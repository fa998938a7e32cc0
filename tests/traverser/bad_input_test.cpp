// Bad input to the editing functions: each is refused or fails with its own
// record and last error, and the document changes no more than the failed
// step allows. Checked on the serialized text before and after.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "log_capture.h"
#include "traverser_test_support.h"

namespace {

using namespace traverser_test;

// Holds an attribute to place a cursor on, and a child with text that a refused edit must leave
// alone.
const std::string kDoc = "<cmd a=\"1\"><x>v</x></cmd>";

// One bad edit: how to set it up, the operation to try, and the error, log message and document
// expected afterwards.
struct Case {
    const char* what;
    // Makes the record (may leave it null) and picks the cursor to edit.
    std::function<void(Record*&, CZvTraverser* root, CZvTraverser*& target)> setup;
    unsigned int operation;
    unsigned int lastError;
    // Left empty when the case does not check the log.
    std::string message;
    // Empty: the document is unchanged; else a text the document now holds.
    std::string partial;
};

// The caller owns the record and deletes it. A null name is passed on as it is, since some cases
// need one.
void element(Record*& rec, const char* name) { rec = new Record(name, "val"); }

// Runs each case on a freshly opened document, so a partial change left by one cannot reach the
// next. Each edit must return null, set the expected last error and, where a message is given, log
// it at level e.
TEST(BadInput, EditsAreRefusedOrStopWhereTheyFail) {
    // The same bad input can end differently by operation: a null name is ZV_ERR_FAILED for a
    // child but ZV_ERR_PARAM for an attribute. The unknown operation 0x4000 appears in its message
    // in decimal, as 16384.
    const Case cases[] = {
        {"null record, add child", [](Record*&, CZvTraverser*, CZvTraverser*&) {}, ZV_OP_ADD_CHILD,
         ZV_ERR_PARAM, "invalid parameter.", ""},
        {"null record, add attribute", [](Record*&, CZvTraverser*, CZvTraverser*&) {},
         ZV_OP_ADD_ATTRIBUTE, ZV_ERR_PARAM, "invalid parameter.", ""},
        {"null record, modify", [](Record*&, CZvTraverser*, CZvTraverser*&) {}, ZV_OP_MODIFY,
         ZV_ERR_PARAM, "no node info input.", ""},
        {"unknown operation", [](Record*& r, CZvTraverser*, CZvTraverser*&) { element(r, "n"); },
         0x4000, ZV_ERR_PARAM, "zvModifyNode: invalid operation(16384).", ""},
        {"null element name",
         [](Record*& r, CZvTraverser*, CZvTraverser*&) { element(r, nullptr); }, ZV_OP_ADD_CHILD,
         ZV_ERR_FAILED, "failed to add child node.", ""},
        {"element name not UTF-8",
         [](Record*& r, CZvTraverser*, CZvTraverser*&) { element(r, "\xff\xfe"); }, ZV_OP_ADD_CHILD,
         ZV_ERR_FAILED, "failed to add child node.", ""},
        {"attribute count without array",
         [](Record*& r, CZvTraverser*, CZvTraverser*&) {
             element(r, "n");
             // Claims two attributes although none was added through attr().
             r->info->nattrs = 2;
         },
         ZV_OP_ADD_CHILD, ZV_ERR_PARAM, "invalid parameter.", ""},
        {"child count without array",
         [](Record*& r, CZvTraverser*, CZvTraverser*&) {
             element(r, "n");
             r->info->nchildren = 1;
         },
         ZV_OP_ADD_CHILD, ZV_ERR_PARAM, "invalid parameter.", ""},
        {"nested attribute count without array",
         [](Record*& r, CZvTraverser*, CZvTraverser*&) {
             element(r, "n");
             // The wrong count sits on a nested child, and the unchanged document shows that it is
             // found before the outer element is added.
             r->child("c")->nattrs = 1;
         },
         ZV_OP_ADD_CHILD, ZV_ERR_PARAM, "invalid parameter.", ""},
        {"attribute name null, add attribute",
         [](Record*& r, CZvTraverser*, CZvTraverser*&) { element(r, nullptr); },
         ZV_OP_ADD_ATTRIBUTE, ZV_ERR_PARAM, "invalid attribute name[(null)].", ""},
        {"attribute value null, add attribute",
         [](Record*& r, CZvTraverser*, CZvTraverser*&) { r = new Record("n", nullptr); },
         ZV_OP_ADD_ATTRIBUTE, ZV_ERR_FAILED, "failed to add attribute[n=(null)].", ""},
        {"attribute cursor, add child",
         [](Record*& r, CZvTraverser* root, CZvTraverser*& t) {
             element(r, "n");
             // Moves the cursor from the root element to its attribute, which can hold neither
             // children nor attributes.
             t = zvGetAttribute(root, "a");
         },
         ZV_OP_ADD_CHILD, ZV_ERR_PARAM,
         "cannot add child or attribute node, because this is an attribute node.", ""},
        {"attribute cursor, add attribute",
         [](Record*& r, CZvTraverser* root, CZvTraverser*& t) {
             element(r, "n");
             t = zvGetAttribute(root, "a");
         },
         ZV_OP_ADD_ATTRIBUTE, ZV_ERR_PARAM,
         "cannot add child or attribute node, because this is an attribute node.", ""},
        {"attribute cursor, null value",
         [](Record*& r, CZvTraverser* root, CZvTraverser*& t) {
             r = new Record("n", nullptr);
             t = zvGetAttribute(root, "a");
         },
         ZV_OP_MODIFY, ZV_ERR_FAILED, "", ""},
        // A nested step that fails leaves what was added before it.
        {"pair with null name",
         [](Record*& r, CZvTraverser*, CZvTraverser*&) {
             element(r, "n");
             // The first pair is good and the second fails, so the new element stays in the
             // document with its text and k="1".
             r->attr("k", "1").attr(nullptr, "2");
         },
         ZV_OP_ADD_CHILD, ZV_ERR_PARAM, "invalid attribute name[(null)].", "<n k=\"1\">val</n>"},
        {"nested child with null name",
         [](Record*& r, CZvTraverser*, CZvTraverser*&) {
             element(r, "n");
             r->child("first", "f");
             // The null name fails after the first child has been added, so that child remains.
             r->child(nullptr, "g");
         },
         ZV_OP_ADD_CHILD, ZV_ERR_FAILED, "failed to add child node.", "<first>f</first>"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        CZvTraverser* root = nullptr;
        CZvDocument* doc = open(kDoc, &root);
        Record* rec = nullptr;
        CZvTraverser* target = root;
        c.setup(rec, root, target);
        // Taken after setup, so the comparison covers the edit alone.
        const std::string before = serialized(doc);
        // Clears the last error and, with the next line, the records that opening and setup may
        // have left, so what is checked below comes from zvModifyNode().
        doc->setLastError(ZV_ERR_NONE);
        log.take();
        EXPECT_EQ(zvModifyNode(target, rec ? rec->info : nullptr, c.operation), nullptr) << c.what;
        EXPECT_EQ(zvGetLastError(doc), c.lastError) << c.what;
        // Taken before the document is serialized again, so only the records of the edit are
        // looked at.
        const auto records = log.take();
        if (!c.message.empty()) {
            EXPECT_TRUE(logged(records, 'e', c.message)) << c.what;
        }
        const std::string after = serialized(doc);
        if (c.partial.empty()) {
            EXPECT_EQ(after, before) << c.what;
        } else {
            EXPECT_NE(after.find(c.partial), std::string::npos) << c.what << "\n" << after;
        }
        // The record belongs to the test and not to the document; deleting is also fine when setup
        // left it null.
        delete rec;
        zvCloseDoc(doc);
    }
}

// Looking for children, attributes or siblings from an attribute gives null, even when the name
// asked for exists on the root, as "x" and "a" do. Reading the attribute itself still works.
TEST(BadInput, ACursorOnAnAttributeWhereAnElementIsNeeded) {
    CZvTraverser* root = nullptr;
    CZvDocument* doc = open(kDoc, &root);
    CZvTraverser* a = zvGetAttribute(root, "a");
    const std::string before = serialized(doc);
    EXPECT_EQ(zvGetChild(a, nullptr), nullptr);
    EXPECT_EQ(zvGetChild(a, "x"), nullptr);
    EXPECT_EQ(zvGetAttribute(a, "a"), nullptr);
    EXPECT_EQ(zvGetNextSibling(a), nullptr);
    const zvnodeinfo_t* info = nullptr;
    ASSERT_EQ(zvReadNode(a, &info), 0u);
    // The unary plus passes a copy of the count, so the macro binds no reference to the member
    // itself.
    EXPECT_EQ(+info->nchildren, 0u);
    EXPECT_EQ(serialized(doc), before);
    zvCloseDoc(doc);
}

}  // namespace
