// The node-list and XPath functions: the two-call protocol and the outcome
// of every call (count out-parameter, result, code), XPath results of each
// kind, and a handle that cannot be made halfway through filling the array.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "element_handles.h"
#include "failing_allocation.h"
#include "log_capture.h"
#include "zorvik/zorvik.hpp"

namespace {

using element_handles::Handles;
using element_handles::nameOf;
using element_handles::pointerText;

// A recognisable value for array slots: one that still equals it after a call was not written. It
// is compared, never dereferenced.
void* const kUntouched = reinterpret_cast<void*>(0x5a5a);

// Each test gets one document and a pool of handles. Handles passed to handles_.keep are released
// in TearDown, so a test must not also call DeleteNode on them. A test that never calls load
// leaves doc_ null, and TearDown still hands that null to DeleteDoc.
class HandleNodeLists : public ::testing::Test {
protected:
    void TearDown() override {
        // Disarmed first, so that a failure a test armed but did not use up cannot strike an
        // allocation made while tearing down.
        failing_allocation::disarm();
        handles_.clear();
        DeleteDoc(doc_);
    }

    // Call it once per test: a second call would overwrite doc_, and TearDown deletes only the
    // last document. The root handle it returns is kept in handles_ and is not the caller's to
    // free.
    void* load(const std::string& text) {
        doc_ = element_handles::loadDocument(text);
        unsigned int code = 99;
        root_ = handles_.keep(GetDocumentElement(doc_, &code));
        return root_;
    }

    // Takes the names of the first count slots and hands those handles to handles_. Pass each
    // filled array once only, and with the count the call reported, since slots beyond it may hold
    // kUntouched. The handles stay usable until TearDown.
    std::vector<std::string> namesOf(const std::vector<void*>& array, unsigned long count) {
        std::vector<std::string> names;
        for (unsigned long i = 0; i < count; ++i) names.push_back(nameOf(handles_.keep(array[i])));
        return names;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    LogCapture log_;
    void* doc_ = nullptr;
    void* root_ = nullptr;
    Handles handles_;
};

TEST_F(HandleNodeLists, ChildElementsByNameUnderTheSizeProtocol) {
    // Three direct children are named a. The p:a child is not among them: names are compared with
    // their prefix, so "a" gives 3 and "p:a" gives 1.
    void* root = load("<cmd><a/><b/>t<a/><p:a xmlns:p=\"urn:p\"/><b/><a/></cmd>");
    unsigned long count = 99;
    unsigned int code = 99;
    // The size query: the result is the number of matches, while count says how many handles were
    // stored, here 0.
    EXPECT_EQ(GetElementsByElementName(root, "a", nullptr, 0, &count, &code), 3u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(code, 0u);

    // With 2 slots for 3 matches the array is not filled in part. Result and count both give the
    // needed 3, and code 3 sets this apart from a successful call.
    std::vector<void*> small(2, kUntouched);
    EXPECT_EQ(GetElementsByElementName(root, "a", small.data(), 2, &count, &code), 3u);
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(small, std::vector<void*>(2, kUntouched));  // nothing stored, nothing to free
    EXPECT_TRUE(log_.has('e', "elementsBufSize is short. elementsBufSize[2] needSize[3]"));

    std::vector<void*> array(3, kUntouched);
    EXPECT_EQ(GetElementsByElementName(root, "a", array.data(), 3, &count, &code), 3u);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(namesOf(array, count), (std::vector<std::string>{"a", "a", "a"}));
    // The array can be reused without a leak because namesOf has already passed its three handles
    // to handles_.
    EXPECT_EQ(GetElementsByElementName(root, "p:a", array.data(), 3, &count, &code), 1u);
    EXPECT_EQ(namesOf(array, count), (std::vector<std::string>{"p:a"}));
}

TEST_F(HandleNodeLists, AllChildElementsAndAttributes) {
    void* root = load("<cmd><t>only text</t><e x=\"1\" y=\"2\" xmlns:p=\"urn:p\"/></cmd>");
    std::vector<void*> children(2);
    unsigned long count = 0;
    unsigned int code = 99;
    ASSERT_EQ(GetAllChildElements(root, children.data(), 2, &count, &code), 2u);
    EXPECT_EQ(namesOf(children, count), (std::vector<std::string>{"t", "e"}));

    count = 99;
    // An element with text but no child elements gives 0 with code 0: an empty list is a success
    // here, whereas SelectNodes answers 4. Nothing is stored, so children still holds both handles
    // for the calls below.
    EXPECT_EQ(GetAllChildElements(children[0], children.data(), 2, &count, &code), 0u);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(count, 0u);

    std::vector<void*> members(3);
    // The namespace declaration counts as an attribute and comes after x and y, so three slots are
    // needed.
    ASSERT_EQ(GetAttributes(children[1], members.data(), 3, &count, &code), 3u);
    EXPECT_EQ(namesOf(members, count), (std::vector<std::string>{"x", "y", "xmlns:p"}));
    EXPECT_EQ(GetAttributes(children[0], nullptr, 0, &count, &code), 0u);
    EXPECT_EQ(code, 0u);
}

TEST_F(HandleNodeLists, SelectNodesOutcomes) {
    load("<cmd><item id=\"x1\"/><item id=\"x2\">t</item><other/></cmd>");
    unsigned long n = 99;
    // SelectNodes returns the code itself and reports the number through n. Its size query sets n
    // to the 2 matches, unlike the child-element functions, which set count to 0.
    EXPECT_EQ(SelectNodes(doc_, "//item", nullptr, 0, &n), 0u);
    EXPECT_EQ(n, 2u);

    std::vector<void*> small(1, kUntouched);
    EXPECT_EQ(SelectNodes(doc_, "//item", small.data(), 1, &n), 3u);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(small[0], kUntouched);

    std::vector<void*> array(2);
    EXPECT_EQ(SelectNodes(doc_, "//@id", array.data(), 2, &n), 0u);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(namesOf(array, n), (std::vector<std::string>{"id", "id"}));
    EXPECT_TRUE(NodeIsAttribute(array[0]));
    // The matches come in document order, so the second one is the id of the second item.
    EXPECT_EQ(element_handles::textOf(GetAttributeValue, array[1]), "x2");

    // Drops the records so far, so that the checks below see only what the next calls log.
    log_.take();
    // Three ways to code 4: no match, a match that is only text (the second item holds "t"), and
    // an expression whose result is a number and not a node set.
    for (const char* nothing : {"//zzz", "//item/text()", "count(//item)"}) {
        n = 99;
        EXPECT_EQ(SelectNodes(doc_, nothing, array.data(), 2, &n), 4u) << nothing;
        EXPECT_EQ(n, 0u);
        EXPECT_TRUE(log_.has('d', std::string("xpath nodes is not exist. [") + nothing + "]"));
    }

    n = 99;
    // The open bracket makes the expression itself invalid, which is code 1 and not the 4 of an
    // empty result. n is set to 0 all the same.
    EXPECT_EQ(SelectNodes(doc_, "//item[", array.data(), 2, &n), 1u);
    EXPECT_EQ(n, 0u);
    bool engineRecord = false;
    // Only the start of the record is compared, as the code and the words after it come from the
    // XPath engine.
    for (const LogRecord& record : log_.take())
        engineRecord = engineRecord ||
                       (record.level == 'e' &&
                        record.message.rfind(
                            "[NSXMLDocument nodesForXPath: error:] is failed with code[", 0) == 0);
    EXPECT_TRUE(engineRecord);

    // Not UTF-8: never evaluated.
    EXPECT_EQ(SelectNodes(doc_, "//\xff", array.data(), 2, &n), 1u);
    EXPECT_TRUE(log_.has('e', "Convert C String to NSString failed."));
}

TEST_F(HandleNodeLists, SelectNodesInElement) {
    void* root = load("<cmd><a><b/><b/></a><b/></cmd>");
    std::vector<void*> a(1);
    unsigned long n = 0;
    ASSERT_EQ(SelectNodesInElement(root, "a", a.data(), 1, &n), 0u);
    handles_.keep(a[0]);
    std::vector<void*> found(3);
    EXPECT_EQ(SelectNodesInElement(a[0], "b", found.data(), 3, &n), 0u);
    EXPECT_EQ(namesOf(found, n).size(), 2u);  // relative: the element's own children
    EXPECT_EQ(SelectNodesInElement(a[0], "//b", found.data(), 3, &n), 0u);
    EXPECT_EQ(namesOf(found, n).size(), 3u);  // absolute: from the document root
    // The element variant logs a failed expression under a text of its own, with NSXMLNode in
    // place of NSXMLDocument and no "is" before "failed".
    EXPECT_EQ(SelectNodesInElement(a[0], "b[", found.data(), 3, &n), 1u);
    bool engineRecord = false;
    for (const LogRecord& record : log_.take())
        engineRecord =
            engineRecord ||
            record.message.rfind("[NSXMLNode nodesForXPath: error:] failed with code[", 0) == 0;
    EXPECT_TRUE(engineRecord);
}

// An attribute the document's DTD declares of type ID names its element for
// id(), whichever way the document came in (a container goes through the
// probe's build, XML text through the loader's parse).
TEST_F(HandleNodeLists, IdFindsAttributesDeclaredOfTypeId) {
    // Both elements carry id="x", but the DTD declares the attribute for b only. A lookup that
    // went by the name id alone would bring in a as well.
    const std::string text =
        "<!DOCTYPE cmd [<!ATTLIST b id ID #IMPLIED>]><cmd><a id=\"x\"/><b id=\"x\"/></cmd>";
    for (const int kind : {0, 1}) {
        unsigned int code = 99;
        void* doc = CreateDocByBin(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                   kind, &code);
        ASSERT_NE(doc, nullptr) << kind;
        // Two slots for one expected match, so that a wrong second match would show in n and not
        // as a short buffer.
        std::vector<void*> found(2, kUntouched);
        unsigned long n = 0;
        EXPECT_EQ(SelectNodes(doc, "id('x')", found.data(), 2, &n), 0u) << kind;
        ASSERT_EQ(n, 1u) << kind;
        EXPECT_EQ(nameOf(found[0]), "b") << kind;
        // This document is not the fixture's doc_, so the handle and the document are released
        // here in each round.
        DeleteNode(found[0]);
        DeleteDoc(doc);
    }
}

TEST_F(HandleNodeLists, BadParameters) {
    void* root = load("<cmd><a/></cmd>");
    std::vector<void*> array(1, kUntouched);
    // Refused calls leave count alone, so the 77 must survive to the end of the test.
    unsigned long count = 77;
    unsigned int code = 99;
    const std::string n = pointerText(nullptr);
    EXPECT_EQ(GetElementsByElementName(root, nullptr, array.data(), 1, &count, &code), 0u);
    EXPECT_EQ(code, 2u);
    EXPECT_EQ(count, 77u);
    EXPECT_TRUE(log_.has('e', "Bad parameter. element[" + pointerText(root) + "] pElementName[" +
                                  n + "] pReadedNumElements[" + pointerText(&count) +
                                  "] pErrCode[" + pointerText(&code) + "]"));
    // Reset, so that a 2 seen afterwards comes from the next call and not from the one before.
    code = 99;
    EXPECT_EQ(GetAllChildElements(nullptr, array.data(), 1, &count, &code), 0u);
    EXPECT_EQ(code, 2u);
    EXPECT_EQ(GetAllChildElements(root, array.data(), 1, nullptr, &code), 0u);
    code = 99;
    EXPECT_EQ(GetAttributes(root, array.data(), 1, nullptr, &code), 0u);
    EXPECT_EQ(code, 2u);
    // Without a place for the code, the refusal shows only in the result 0 and the untouched
    // count.
    EXPECT_EQ(GetAttributes(root, array.data(), 1, &count, nullptr), 0u);
    EXPECT_EQ(count, 77u);

    EXPECT_EQ(SelectNodes(nullptr, "//a", array.data(), 1, &count), 2u);
    EXPECT_EQ(SelectNodes(doc_, nullptr, array.data(), 1, &count), 2u);
    // A variable, so that the pointer passed to the call is the same one the expected record is
    // built from.
    const char* xpath = "a";
    EXPECT_EQ(SelectNodesInElement(nullptr, xpath, array.data(), 1, &count), 2u);
    EXPECT_TRUE(log_.has('e', "Bad parameter. element[" + n + "] pXPath[" + pointerText(xpath) +
                                  "] pNumElements[" + pointerText(&count) + "]"));
    EXPECT_EQ(SelectNodesInElement(root, "a", array.data(), 1, nullptr), 2u);
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(array[0], kUntouched);

    // readXMLNodeList's record carries an ideographic space before pErrCode.
    code = 99;
    EXPECT_EQ(readXMLNodeList(nullptr, array.data(), 1, &code), 0u);
    EXPECT_EQ(code, 2u);
    // This record prints the non-null addresses without their 0x, hence the substr(2), while the
    // null list appears as (nil).
    EXPECT_TRUE(log_.has('e', "bad parameter. nodeList[(nil)] pOutElements[" +
                                  std::string(pointerText(array.data())).substr(2) +
                                  "]\xE3\x80\x80pErrCode[" + pointerText(&code).substr(2) + "]"));
    ReleaseNodeList(nullptr);
}

// A handle that cannot be made while filling: the handles stored so far are
// the caller's, the count tells how many.
TEST_F(HandleNodeLists, AHandleFailsHalfwayThroughFilling) {
    void* root = load("<cmd><a/><b/><c/><d/></cmd>");
    // The injected failure picks allocations by size. List wrapper and handle are equally large,
    // so they share one count, and the assertion below stops the build if that changes.
    const size_t size = sizeof(CZorvik_DomNode);
    static_assert(sizeof(CZorvik_DomNode) == sizeof(CZorvik_DomNodeList), "both counted alike");
    std::vector<void*> array(4, kUntouched);
    unsigned long count = 0;
    unsigned int code = 99;
    // The list wrapper first, then the handles: the third handle fails.
    failing_allocation::failNth(size, 4);
    // The result stays at the 4 matches although only 2 handles were stored. A caller must free by
    // count, not by the result. Allocation 1 is the wrapper, 2 and 3 are a and b, and 4 fails for
    // c.
    EXPECT_EQ(GetAllChildElements(root, array.data(), 4, &count, &code), 4u);
    EXPECT_EQ(code, 1u);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(namesOf(array, count), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(array[2], kUntouched);
    EXPECT_TRUE(log_.has('e', "new CZorvik_DomNode() failed."));

    unsigned long n = 0;
    // Again counted from the wrapper: 1 is the list, 2 the handle of a, and 3 fails for b, which
    // leaves one handle in the array.
    failing_allocation::failNth(size, 3);
    EXPECT_EQ(SelectNodes(doc_, "/cmd/*", array.data(), 4, &n), 1u);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(namesOf(array, n), (std::vector<std::string>{"a"}));

    // No list wrapper at all.
    failing_allocation::failNth(size, 1);
    // A failure before the list exists does not touch count, so it keeps its 55. SelectNodes
    // differs below: it sets n to 0 in the same situation.
    count = 55;
    EXPECT_EQ(GetAllChildElements(root, array.data(), 4, &count, &code), 0u);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(count, 55u);
    EXPECT_TRUE(log_.has('e', "new CZorvik_DomNodeList() is failed."));
    failing_allocation::failNth(size, 1);
    EXPECT_EQ(SelectNodes(doc_, "/cmd/*", array.data(), 4, &n), 1u);
    EXPECT_EQ(n, 0u);
}

}  // namespace
