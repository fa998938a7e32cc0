// The traverser classes dispatch every operation through their virtual slots,
// in a fixed slot order: a subclass sees each step, and can make one fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "log_capture.h"
#include "traverser_test_support.h"
#include "zorvik/zorvik.hpp"

namespace {

using namespace traverser_test;
using Calls = std::vector<std::string>;

// The vtable slot a pointer to a virtual member names (Itanium C++ ABI: the
// pointer holds 1 + the slot's byte offset).
template <typename Member>
long slotOf(Member member) {
    // Mirrors the two words of an Itanium member function pointer, with ptr first and the this
    // adjustment second. Only ptr is read below.
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } raw;
    // A compiler whose member pointers have another size stops here at build time, rather than
    // letting memcpy read a wrong number of bytes.
    static_assert(sizeof raw == sizeof member, "member pointer layout");
    std::memcpy(&raw, &member, sizeof raw);
    // With 8-byte pointers, the third slot has byte offset 16, so ptr holds 17 and (17 - 1) / 8
    // gives 2.
    return static_cast<long>((raw.ptr - 1) / sizeof(void*));
}

// The array lists the operations in their required slot order, so reordering, inserting or
// dropping a virtual member in CZvDocument shows up as a wrong number here.
TEST(VirtualSlots, DocumentOperationsFollowTheTwoDestructorSlots) {
    const long slots[] = {
        slotOf(&CZvDocument::openFile),     slotOf(&CZvDocument::create),
        slotOf(&CZvDocument::saveFile),     slotOf(&CZvDocument::getBinary),
        slotOf(&CZvDocument::getRoot),      slotOf(&CZvDocument::setAppData),
        slotOf(&CZvDocument::newTraverser), slotOf(&CZvDocument::getLastError),
        slotOf(&CZvDocument::setLastError), slotOf(&CZvDocument::setProperty),
    };
    // Slots 0 and 1 belong to the destructors, hence i + 2: openFile (i = 0) must sit in slot 2
    // and setProperty (i = 9) in slot 11.
    for (long i = 0; i < static_cast<long>(sizeof slots / sizeof slots[0]); ++i)
        EXPECT_EQ(slots[i], i + 2) << "operation " << i;
}

// The same check for the cursor class: getName must be in slot 2 and the last entry, getNodeList
// (i = 20), in slot 22. A new virtual member keeps these numbers only if it is declared after
// getNodeList.
TEST(VirtualSlots, CursorOperationsFollowTheTwoDestructorSlots) {
    const long slots[] = {
        slotOf(&CZvTraverser::getName),        slotOf(&CZvTraverser::getValue),
        slotOf(&CZvTraverser::getParent),      slotOf(&CZvTraverser::getChild),
        slotOf(&CZvTraverser::getNextSibling), slotOf(&CZvTraverser::getAttribute),
        slotOf(&CZvTraverser::getListCount),   slotOf(&CZvTraverser::getNext),
        slotOf(&CZvTraverser::selectNodes),    slotOf(&CZvTraverser::isAttribute),
        slotOf(&CZvTraverser::hasCData),       slotOf(&CZvTraverser::modify),
        slotOf(&CZvTraverser::remove),         slotOf(&CZvTraverser::add),
        slotOf(&CZvTraverser::read),           slotOf(&CZvTraverser::setLastError),
        slotOf(&CZvTraverser::createList),     slotOf(&CZvTraverser::linkNextTo),
        slotOf(&CZvTraverser::addAttribute),   slotOf(&CZvTraverser::readInfo),
        slotOf(&CZvTraverser::getNodeList),
    };
    for (long i = 0; i < static_cast<long>(sizeof slots / sizeof slots[0]); ++i)
        EXPECT_EQ(slots[i], i + 2) << "operation " << i;
}

class SpyDocument;

// Records each operation called on it; can make its list lookups fail.
class SpyCursor : public CZvTraverser {
public:
    // Defined below SpyDocument, because passing the owner on to the base constructor needs the
    // complete class.
    SpyCursor(SpyDocument& owner, void* node);
    // The base call is an argument of note, so it finishes before the name is recorded. Calls made
    // inside an operation therefore appear in the list ahead of the operation itself.
    unsigned int getName(std::string* p) override {
        return note("getName", CZvTraverser::getName(p));
    }
    unsigned int getValue(std::string* p) override {
        return note("getValue", CZvTraverser::getValue(p));
    }
    CZvTraverser* getParent() override { return note("getParent", CZvTraverser::getParent()); }
    // Defined out of line, as is getAttribute, since both read the failure switches of
    // SpyDocument, which is still incomplete here.
    CZvTraverser* getChild(const char* name) override;
    CZvTraverser* getNextSibling() override {
        return note("getNextSibling", CZvTraverser::getNextSibling());
    }
    CZvTraverser* getAttribute(const char* name) override;
    // The expression becomes part of the recorded name, so tests can tell "selectNodes(@a)" from
    // "selectNodes(..)". It must not be null, as a std::string is built from it.
    CZvTraverser* selectNodes(const char* x, const char* ns) override {
        return note("selectNodes(" + std::string(x) + ")", CZvTraverser::selectNodes(x, ns));
    }
    CZvTraverser* addAttribute(const char* n, const char* v) override {
        return note("addAttribute", CZvTraverser::addAttribute(n, v));
    }
    unsigned int readInfo(zvnodeinfo_t* info) override {
        return note("readInfo", CZvTraverser::readInfo(info));
    }
    CZvTraverser* getNodeList(ZvNodeListFetch fetch) override {
        return note("getNodeList", CZvTraverser::getNodeList(fetch));
    }
    CZvTraverser* createList(void** nodes, unsigned long count) override {
        return note("createList", CZvTraverser::createList(nodes, count));
    }
    // There is no result to pass through note, so this one is recorded before the base call runs,
    // with a dummy 0.
    void linkNextTo(CZvTraverser* previous) override {
        note("linkNextTo", 0);
        CZvTraverser::linkNextTo(previous);
    }
    // The cursor's node, for fetch functions of the tests.
    void* node() const { return m_node; }

private:
    // Appends the call to the owner's list and hands the result back unchanged, which lets each
    // override stay a single return statement.
    template <typename T>
    T note(const std::string& call, T result);
    SpyDocument& spyOwner_;
};

class SpyDocument : public CZvDocument {
public:
    // Shared by the document and its spy cursors, so one list shows the order of calls across all
    // of them.
    Calls calls;
    // Zero-based index of the newTraverser call that fails. The default of -1 matches no call,
    // because made_ starts at 0 and counts up.
    int failNewTraverserAt = -1;  // counts non-null handles
    bool failChildLists = false;
    bool failAttributeLists = false;

    // Stands in for the base version so that cursors are spies. A null handle returns before the
    // counter moves, so it never uses up a failure index.
    CZvTraverser* newTraverser(void* node) override {
        calls.push_back("newTraverser");
        if (node == nullptr) return nullptr;
        // The comparison uses the count before the increment, and a failed attempt counts too.
        // With failNewTraverserAt = 1 the first handle gets a cursor, the second fails and the
        // third would succeed again.
        if (made_++ == failNewTraverserAt) {
            DeleteNode(node);  // as the base class does on failure
            setLastError(ZV_ERR_MEMORY);
            return nullptr;
        }
        SpyCursor* cursor = new SpyCursor(*this, node);
        // The cursor is registered with the document's own set, which cursorsMade measures.
        m_traversers.insert(cursor);
        return cursor;
    }
    bool setProperty(const char* name, const char* value) override {
        calls.push_back(std::string("setProperty(") + name + ")");
        return CZvDocument::setProperty(name, value);
    }
    // Counts registered cursors only, whereas made_ also counts the attempt that was made to fail.
    unsigned int cursorsMade() const { return static_cast<unsigned int>(m_traversers.size()); }

private:
    int made_ = 0;
};

SpyCursor::SpyCursor(SpyDocument& owner, void* node)
    : CZvTraverser(owner, node), spyOwner_(owner) {}

template <typename T>
T SpyCursor::note(const std::string& call, T result) {
    spyOwner_.calls.push_back(call);
    return result;
}

// A null name asks for the list of all children, and only that form can be made to fail. Lookups
// by name still work while the switch is on.
CZvTraverser* SpyCursor::getChild(const char* name) {
    if (name == nullptr && spyOwner_.failChildLists) {
        spyOwner_.calls.push_back("getChild(failed)");
        setLastError(ZV_ERR_MEMORY);
        return nullptr;
    }
    return note("getChild", CZvTraverser::getChild(name));
}

// Mirrors getChild but reports ZV_ERR_FAILED instead of ZV_ERR_MEMORY, so a test can tell from the
// error code which of the two lookups failed.
CZvTraverser* SpyCursor::getAttribute(const char* name) {
    if (name == nullptr && spyOwner_.failAttributeLists) {
        spyOwner_.calls.push_back("getAttribute(failed)");
        setLastError(ZV_ERR_FAILED);
        return nullptr;
    }
    return note("getAttribute", CZvTraverser::getAttribute(name));
}

bool has(const Calls& calls, const std::string& call) {
    for (const std::string& c : calls)
        if (c == call) return true;
    return false;
}

// Each test gets its own document, with the call list emptied after setup so that only the calls
// of the test are seen.
class Slots : public ::testing::Test {
protected:
    void SetUp() override {
        // The root has one attribute and three children, x, z and w; y is a grandchild.
        // ReadFailsWhenAListCannotBeMade relies on that count of three.
        const std::string xml = "<cmd a=\"1\"><x b=\"2\"><y/></x><z/><w/></cmd>";
        ASSERT_EQ(
            doc_.create(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), nullptr),
            0u);
        // The downcast relies on SpyDocument::newTraverser, which creates every non-null cursor as
        // a SpyCursor.
        root_ = static_cast<SpyCursor*>(doc_.getRoot());
        doc_.calls.clear();
    }
    SpyDocument doc_;
    SpyCursor* root_ = nullptr;
};

TEST_F(Slots, NavigationGoesThroughTheSlots) {
    root_->getChild(nullptr);
    EXPECT_TRUE(has(doc_.calls, "getNodeList"));
    EXPECT_TRUE(has(doc_.calls, "createList"));
    EXPECT_TRUE(has(doc_.calls, "linkNextTo"));
    EXPECT_TRUE(has(doc_.calls, "newTraverser"));
    doc_.calls.clear();
    // The list is compared as a whole here, so an extra, missing or reordered step fails the test.
    // The outermost call, getAttribute, comes last.
    root_->getAttribute("a");
    // Each call is noted when it returns.
    EXPECT_EQ(doc_.calls, (Calls{"setProperty(SelectionLanguage)", "newTraverser", "linkNextTo",
                                 "createList", "selectNodes(@a)", "getAttribute"}));
    doc_.calls.clear();
    root_->selectNodes("x", "xmlns:q='urn:q'");
    EXPECT_TRUE(has(doc_.calls, "setProperty(SelectionNamespaces)"));
    doc_.calls.clear();
    // Going up from an attribute is expected to be a selection of "..", which shows as a nested
    // selectNodes call.
    root_->getAttribute("a")->getParent();
    EXPECT_TRUE(has(doc_.calls, "selectNodes(..)"));
}

TEST_F(Slots, ReadingGoesThroughTheSlots) {
    const zvnodeinfo_t* info = nullptr;
    ASSERT_EQ(root_->read(&info), 0u);
    // Calls are recorded on return, so getName in front means it finished before any other
    // recorded step of the read.
    EXPECT_EQ(doc_.calls.front(), "getName");
    EXPECT_TRUE(has(doc_.calls, "readInfo"));
    EXPECT_TRUE(has(doc_.calls, "getAttribute"));
    EXPECT_TRUE(has(doc_.calls, "getChild"));
}

TEST_F(Slots, EditingGoesThroughTheSlots) {
    Record rec("n", "v");
    rec.attr("k", "1");
    root_->add(rec.info, ZV_OP_ADD_CHILD);
    EXPECT_TRUE(has(doc_.calls, "newTraverser"));
    EXPECT_TRUE(has(doc_.calls, "addAttribute"));
    doc_.calls.clear();
    static_cast<SpyCursor*>(root_->getChild("z"))->remove();
    EXPECT_TRUE(has(doc_.calls, "getNextSibling"));
    EXPECT_TRUE(has(doc_.calls, "getParent"));
}

// A list lookup that fails while reading makes the read fail: the record
// would otherwise be a truncated copy of the subtree.
TEST_F(Slots, ReadFailsWhenAListCannotBeMade) {
    // Starts as null so that the check after the first failed read can show that no record was
    // handed out.
    const zvnodeinfo_t* info = nullptr;
    doc_.failChildLists = true;
    EXPECT_EQ(root_->read(&info), 1u);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(doc_.getLastError(), ZV_ERR_MEMORY);
    doc_.failChildLists = false;
    doc_.failAttributeLists = true;
    EXPECT_EQ(root_->read(&info), 1u);
    EXPECT_EQ(doc_.getLastError(), ZV_ERR_FAILED);
    doc_.failAttributeLists = false;
    // With both switches off the same cursor must read normally, so an earlier failure leaves no
    // lasting effect on it.
    EXPECT_EQ(root_->read(&info), 0u);
    // The unary plus makes a temporary copy of the field, because EXPECT_EQ takes its operands by
    // reference.
    EXPECT_EQ(+info->nchildren, 3u);
}

// When a cursor of a list cannot be made, the handles no cursor took are
// released (LeakSanitizer and memcheck would see them otherwise).
TEST_F(Slots, AFailedListReleasesTheHandlesNoCursorTook) {
    // Three children allow a failure at the first, middle and last handle. With failAt = 1, one
    // cursor exists, newTraverser deletes the second handle, and the third is left for the list
    // code to release.
    for (int failAt : {0, 1, 2}) {
        SpyDocument doc;
        ASSERT_EQ(doc.create(nullptr, 0, "cmd"), 0u);
        CZvTraverser* root = doc.getRoot();
        for (const char* name : {"a", "b", "c"}) {
            Record rec(name);
            ASSERT_NE(root->add(rec.info, ZV_OP_ADD_CHILD), nullptr);
        }
        const unsigned int before = doc.cursorsMade();
        // The failure index counts from the document's first cursor, so the ones already made are
        // added. If before is 4, failAt = 1 gives index 5: handle 4 becomes a cursor and handle 5
        // fails.
        doc.failNewTraverserAt = static_cast<int>(before) + failAt;
        EXPECT_EQ(root->getChild(nullptr), nullptr) << failAt;
        EXPECT_EQ(doc.getLastError(), ZV_ERR_MEMORY);
        // Cursors made ahead of the failure stay registered with the document, so the count grows
        // by exactly failAt.
        EXPECT_EQ(doc.cursorsMade(), before + static_cast<unsigned int>(failAt));
    }
}

// Fetch functions that misbehave the way a failed fill does.
unsigned long fetchRefusedAsTooSmall(void*, void** out, unsigned long, unsigned long* stored,
                                     unsigned int* code) {
    *stored = 0;
    *code = 0;
    // A null out is the sizing call, which succeeds with a count of 2. Only the second call, with
    // an array to fill, fails.
    if (out == nullptr) return 2;
    *stored = 2;  // the handle API reports the count, but stored nothing
    *code = 3;
    return 2;
}

unsigned long fetchFailingAfterOne(void* node, void** out, unsigned long, unsigned long* stored,
                                   unsigned int* code) {
    *stored = 0;
    *code = 0;
    if (out == nullptr) return 3;
    unsigned int err = 0;
    // A genuine handle goes into the first entry, so the caller has something it must release. The
    // node needs a child for this, which the fixture's root has.
    out[0] = GetFirstChild(node, &err);
    *stored = 1;
    *code = 1;
    return 3;
}

// The first fetch claims two stored handles but wrote none, so the entries must not be passed on
// as nodes. The second stored one of three. Both must end in a null list and a logged error, and
// so must a null fetch function.
TEST_F(Slots, AFailedFillReleasesOnlyWhatWasStored) {
    LogCapture log;
    EXPECT_EQ(root_->getNodeList(fetchRefusedAsTooSmall), nullptr);
    EXPECT_EQ(doc_.getLastError(), ZV_ERR_FAILED);
    auto records = log.take();
    EXPECT_TRUE(logged(records, 'e', "failed to get nodes."));
    EXPECT_FALSE(loggedContaining(records, "Bad parameter. node"));
    EXPECT_EQ(root_->getNodeList(fetchFailingAfterOne), nullptr);
    EXPECT_TRUE(logged(log.take(), 'e', "failed to get nodes."));
    EXPECT_EQ(root_->getNodeList(nullptr), nullptr);
    EXPECT_TRUE(logged(log.take(), 'e', "internal error."));
}

// "bad name" contains a space and so is no XML name. It follows a good pair and precedes a child,
// which shows what was done before the failure and what was skipped after it.
TEST_F(Slots, ASetFailureOfAPairStopsTheSubtree) {
    Record rec("n");
    rec.attr("ok", "1").attr("bad name", "2");
    Record::appendChild(rec.info, "never", nullptr);
    const std::string before = serialized(&doc_);
    EXPECT_EQ(root_->add(rec.info, ZV_OP_ADD_CHILD), nullptr);
    EXPECT_EQ(doc_.getLastError(), ZV_ERR_PARAM);
    const std::string after = serialized(&doc_);
    // The partial subtree stays: the element with its first pair, no child.
    EXPECT_NE(after.find("<n ok=\"1\"></n>"), std::string::npos) << after;
    EXPECT_EQ(after.find("never"), std::string::npos);
    // A failed add is not rolled back: the document differs from its earlier text even though add
    // returned null.
    EXPECT_NE(after, before);
}

// A cursor whose addAttribute decides per name how it answers, to show that
// add goes by the status each call returns.
class PairCursor : public CZvTraverser {
public:
    using CZvTraverser::CZvTraverser;
    // A null result alone does not mean failure. The last error decides: ZV_ERR_NONE with null
    // stands for a pair that was set without a cursor on it.
    CZvTraverser* addAttribute(const char* name, const char* value) override {
        const std::string n = name;
        if (n == "hidden") {  // set, but no cursor on it
            SetAttribute(m_node, name, value);
            setLastError(ZV_ERR_NONE);
            return nullptr;
        }
        if (n == "refused") {  // not set, and says so
            setLastError(ZV_ERR_PARAM);
            return nullptr;
        }
        // Leaves the last error as it was before the call, so add can only notice this case if no
        // old ZV_ERR_NONE is still standing there. The table below expects ZV_ERR_FAILED.
        if (n == "silent") return nullptr;  // not set, without a word
        return CZvTraverser::addAttribute(name, value);
    }
};

class PairDocument : public CZvDocument {
public:
    // Makes every cursor a PairCursor, including the one for a newly added element, which is where
    // the pairs are set.
    CZvTraverser* newTraverser(void* node) override {
        if (node == nullptr) return nullptr;
        CZvTraverser* cursor = new PairCursor(*this, node);
        m_traversers.insert(cursor);
        return cursor;
    }
};

TEST(AddAttributeStatus, AddGoesByWhatEachPairCallReturns) {
    const struct {
        const char* pair;
        bool added;              // the whole record, its child included
        unsigned int lastError;  // after add
    } cases[] = {
        {"plain", true, ZV_ERR_NONE},
        {"xmlns:p", true, ZV_ERR_NONE},  // set; the lookup cannot select a declaration
        {"hidden", true, ZV_ERR_NONE},
        {"refused", false, ZV_ERR_PARAM},
        {"silent", false, ZV_ERR_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pair);
        PairDocument doc;
        const std::string xml = "<cmd></cmd>";
        ASSERT_EQ(
            doc.create(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), nullptr),
            0u);
        Record rec("n");
        // The second pair and the child are markers: they reach the text only if add carried on
        // past the pair under test.
        rec.attr(c.pair, "urn:v").attr("after", "1");
        Record::appendChild(rec.info, "child", nullptr);
        // A stale "empty result" from an earlier call must not pass for a set pair.
        doc.setLastError(ZV_ERR_NONE);
        CZvTraverser* added = doc.getRoot()->add(rec.info, ZV_OP_ADD_CHILD);
        EXPECT_EQ(added != nullptr, c.added);
        EXPECT_EQ(doc.getLastError(), c.lastError);
        const std::string text = serialized(&doc);
        // For "refused" and "silent" both markers must be absent; for the other three both must be
        // present.
        EXPECT_EQ(text.find("after=\"1\"") != std::string::npos, c.added) << text;
        EXPECT_EQ(text.find("<child>") != std::string::npos, c.added) << text;
    }
}

}  // namespace
