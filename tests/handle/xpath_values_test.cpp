// Expressions of any type through zorvikx_EvaluateXPath, the prefixes a
// caller binds with the property "SelectionNamespaces", and the words that
// the records of failed evaluations give their codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "element_handles.h"
#include "log_capture.h"
#include "zorvik/zorvik.hpp"
#include "zorvik/zorvik_xpath_value.h"

namespace {

using element_handles::Handles;

struct Value {
    unsigned int code = 99;
    unsigned int kind = 0;
    std::string text;
};

// Both calls of the size protocol, as callers make them.
Value evaluate(void* document, void* element, const char* expression) {
    Value value;
    unsigned long length = 99;
    value.code =
        zorvikx_EvaluateXPath(document, element, expression, &value.kind, nullptr, 0, &length);
    if (value.code != 0) return value;
    std::vector<char> buffer(length + 1, 'z');
    unsigned long filled = 99;
    value.code = zorvikx_EvaluateXPath(document, element, expression, &value.kind, buffer.data(),
                                       buffer.size(), &filled);
    EXPECT_EQ(filled, length) << expression;
    EXPECT_EQ(buffer[length], '\0') << expression;
    value.text.assign(buffer.data(), length);
    return value;
}

class HandleXPathValues : public ::testing::Test {
protected:
    void TearDown() override {
        handles_.clear();
        DeleteDoc(doc_);
    }

    void load(const std::string& text) {
        doc_ = element_handles::loadDocument(text);
        unsigned int code = 99;
        root_ = handles_.keep(GetDocumentElement(doc_, &code));
    }

    unsigned long selected(const char* expression) {
        std::vector<void*> found(8);
        unsigned long n = 0;
        const unsigned int code = SelectNodes(doc_, expression, found.data(), found.size(), &n);
        for (unsigned long i = 0; i < n; ++i) handles_.keep(found[i]);
        return code == 0 ? n : 1000 + code;
    }

    LogCapture log_;
    void* doc_ = nullptr;
    void* root_ = nullptr;
    Handles handles_;
};

TEST_F(HandleXPathValues, EveryKindInXPathsOwnStringForm) {
    load("<cmd><item id=\"x1\" n=\"1.5\">one</item><item id=\"x2\" n=\"2\">two</item></cmd>");
    const struct {
        const char* expression;
        unsigned int kind;
        const char* text;
    } cases[] = {
        {"count(//item)", ZORVIKX_NUMBER, "2"},
        {"sum(//item/@n)", ZORVIKX_NUMBER, "3.5"},
        {"-count(//item) div 4", ZORVIKX_NUMBER, "-0.5"},
        {"1 div 0", ZORVIKX_NUMBER, "Infinity"},
        {"-1 div 0", ZORVIKX_NUMBER, "-Infinity"},
        {"0 div 0", ZORVIKX_NUMBER, "NaN"},
        {"string(//item[2]/@id)", ZORVIKX_STRING, "x2"},
        {"concat(//item[1], '+', //item[2])", ZORVIKX_STRING, "one+two"},
        {"boolean(//item)", ZORVIKX_BOOLEAN, "true"},
        {"//item = 'three'", ZORVIKX_BOOLEAN, "false"},
        {"//item", ZORVIKX_NODESET, "one"},  // the first node's string-value
        {"//nothing", ZORVIKX_NODESET, ""},
    };
    for (const auto& c : cases) {
        const Value value = evaluate(doc_, nullptr, c.expression);
        EXPECT_EQ(value.code, 0u) << c.expression;
        EXPECT_EQ(value.kind, c.kind) << c.expression;
        EXPECT_EQ(value.text, c.text) << c.expression;
    }
}

TEST_F(HandleXPathValues, AtAnElementAndUnderTheSizeProtocol) {
    load("<cmd><a id=\"first\"><b>bb</b></a><a id=\"second\"/></cmd>");
    std::vector<void*> a(2);
    unsigned long n = 0;
    ASSERT_EQ(SelectNodes(doc_, "//a", a.data(), 2, &n), 0u);
    handles_.keep(a[0]);
    handles_.keep(a[1]);
    EXPECT_EQ(evaluate(nullptr, a[1], "string(@id)").text, "second");
    EXPECT_EQ(evaluate(doc_, a[0], "count(b) + count(//a)").text, "3");

    unsigned int kind = 0;
    unsigned long length = 0;
    char small[6] = "zzzzz";  // "first" needs 6 bytes with its NUL
    EXPECT_EQ(zorvikx_EvaluateXPath(doc_, a[0], "string(@id)", &kind, small, 5, &length), 3u);
    EXPECT_EQ(std::string(small), "zzzzz");
    EXPECT_EQ(zorvikx_EvaluateXPath(doc_, a[0], "string(@id)", &kind, small, 6, &length), 0u);
    EXPECT_EQ(std::string(small), "first");
    EXPECT_EQ(length, 5u);
}

TEST_F(HandleXPathValues, BadParametersAndFailures) {
    load("<cmd><a/></cmd>");
    unsigned int kind = 0;
    unsigned long length = 0;
    EXPECT_EQ(zorvikx_EvaluateXPath(nullptr, nullptr, "1", &kind, nullptr, 0, &length), 2u);
    EXPECT_EQ(zorvikx_EvaluateXPath(doc_, nullptr, nullptr, &kind, nullptr, 0, &length), 2u);
    EXPECT_EQ(zorvikx_EvaluateXPath(doc_, nullptr, "1", nullptr, nullptr, 0, &length), 2u);
    EXPECT_EQ(zorvikx_EvaluateXPath(doc_, nullptr, "1", &kind, nullptr, 0, nullptr), 2u);

    // An element of another document is not a context of this one.
    void* other = element_handles::loadDocument("<cmd/>");
    unsigned int code = 99;
    void* otherRoot = GetDocumentElement(other, &code);
    EXPECT_EQ(zorvikx_EvaluateXPath(doc_, otherRoot, "1", &kind, nullptr, 0, &length), 2u);
    DeleteNode(otherRoot);
    DeleteDoc(other);

    log_.take();
    EXPECT_EQ(evaluate(doc_, nullptr, "//a[").code, 1u);
    EXPECT_TRUE(log_.has(
        'e',
        "[NSXMLDocument nodesForXPath: error:] is failed with code[1207] (invalid expression)."));
    EXPECT_EQ(evaluate(nullptr, root_, "frob(1)").code, 1u);
    EXPECT_TRUE(log_.has(
        'e', "[NSXMLNode nodesForXPath: error:] failed with code[1209] (unregistered function)"));
    EXPECT_EQ(evaluate(doc_, nullptr, "\xff").code, 1u);
    EXPECT_TRUE(log_.has('e', "Convert C String to NSString failed."));
}

TEST_F(HandleXPathValues, RecordsNameTheUnboundPrefix) {
    load("<cmd xmlns:p=\"urn:p\"><p:a/></cmd>");
    EXPECT_EQ(selected("//p:a | //svg:path"), 1001u);
    EXPECT_TRUE(log_.has('e',
                         "[NSXMLDocument nodesForXPath: error:] is failed with "
                         "code[1219] (undefined namespace prefix svg)."));
    // Prefixes inside literals and axis names are no prefixes.
    EXPECT_EQ(selected("//p:a[name() != 'q:a'][self::p:a]"), 1u);
}

TEST_F(HandleXPathValues, SelectionNamespacesBindPrefixesForLaterEvaluations) {
    load("<cmd xmlns:p=\"urn:p\"><p:a/><x:b xmlns:x=\"urn:q\"/></cmd>");
    EXPECT_EQ(selected("//q:b"), 1001u);  // not declared in scope at the root

    EXPECT_TRUE(SetDocumentProperty(doc_, "SelectionNamespaces", "xmlns:q='urn:q'"));
    EXPECT_EQ(selected("//q:b"), 1u);
    EXPECT_EQ(selected("//p:a"), 1u);  // the declarations in scope still count
    EXPECT_EQ(evaluate(doc_, nullptr, "count(//q:*)").text, "1");
    unsigned long n = 0;
    std::vector<void*> found(2);
    EXPECT_EQ(SelectNodesInElement(root_, "q:b", found.data(), 2, &n), 0u);
    EXPECT_EQ(n, 1u);
    handles_.keep(found[0]);

    // The caller's binding wins over the document's declaration of a prefix.
    EXPECT_TRUE(SetDocumentProperty(doc_, "SelectionNamespaces",
                                    "  xmlns:p=\"urn:q\"\n\txmlns:r = 'urn:p' "));
    EXPECT_EQ(selected("//p:b"), 1u);
    EXPECT_EQ(selected("//p:a"), 1004u);
    EXPECT_EQ(selected("//r:a"), 1u);
    EXPECT_EQ(selected("//q:b"), 1001u);  // a new value replaces the old bindings

    // Blank text binds nothing, which clears them.
    EXPECT_TRUE(SetDocumentProperty(doc_, "SelectionNamespaces", ""));
    EXPECT_EQ(selected("//r:a"), 1001u);
}

TEST_F(HandleXPathValues, AMalformedSelectionNamespacesValueBindsNothing) {
    load("<cmd><x:b xmlns:x=\"urn:q\"/></cmd>");
    ASSERT_TRUE(SetDocumentProperty(doc_, "SelectionNamespaces", "xmlns:q='urn:q'"));
    for (const char* malformed :
         {"xmlns:q=urn:q", "q='urn:q'", "xmlns='urn:q'", "xmlns:1q='urn:q'", "xmlns:q=''",
          "xmlns:q='urn:q", "xmlns:q='urn:q'xmlns:r='urn:r'", "xmlns:q='a' xmlns:q='b'",
          "xmlns:xml='urn:q'", "xmlns:xmlns='urn:q'", "xmlns:q='urn:q' junk", "\xff"}) {
        log_.take();
        EXPECT_TRUE(SetDocumentProperty(doc_, "SelectionNamespaces", malformed)) << malformed;
        EXPECT_TRUE(log_.has('e', std::string("SelectionNamespaces is malformed, no prefix "
                                              "bound. value[") +
                                      malformed + "]"))
            << malformed;
        EXPECT_EQ(selected("//q:b"), 1u) << malformed;  // the earlier bindings stay
    }
    EXPECT_TRUE(SetDocumentProperty(doc_, "SelectionNamespaces", nullptr));

    // Every other property is accepted and changes nothing.
    log_.take();
    EXPECT_TRUE(SetDocumentProperty(doc_, "SelectionLanguage", "XPath"));
    EXPECT_TRUE(SetDocumentProperty(doc_, "selectionnamespaces", "xmlns:z='urn:z'"));
    EXPECT_TRUE(log_.take().empty());
    EXPECT_EQ(selected("//z:b"), 1001u);
    EXPECT_FALSE(SetDocumentProperty(nullptr, "SelectionNamespaces", "xmlns:q='urn:q'"));
}

}  // namespace
