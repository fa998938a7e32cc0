// XPath through the C++ interface beyond selections: values of every type
// from the document and from an element, prefixes the host binds, and
// failures with the expression named.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zorvik/document.hpp"

namespace {

using zorvik::Document;
using zorvik::errc;
using zorvik::XPathValue;
using Kind = zorvik::XPathValue::Kind;

// The two n values, 3 and 4.5, give the sum 7.5 used below, and the prefix d is declared on the
// root, so "//d:extra" works without a binding from the host.
const char kText[] =
    "<cmd xmlns:d=\"urn:d\"><item id=\"x1\"><n>3</n></item><item id=\"x2\"><n>4.5</n></item>"
    "<d:extra/></cmd>";

TEST(CppXPath, ValuesOfEveryType) {
    struct Case {
        const char* xpath;
        Kind kind;
        const char* text;
        double number;  // NaN: none
        bool boolean;
    };
    // NaN never equals itself, so it marks the rows without a number and those are checked with
    // isnan instead of a comparison.
    const double none = std::nan("");
    // The rows follow XPath 1.0 conversions. A node set is read through its first node, so "//n"
    // gives "3", and it is true when not empty. " 12 " converts to 12 because surrounding blanks
    // are ignored, and a number is false only for zero and NaN.
    const Case cases[] = {
        {"count(//item)", Kind::number, "2", 2, true},
        {"sum(//n)", Kind::number, "7.5", 7.5, true},
        {"0 div 0", Kind::number, "NaN", none, false},
        {"-1 div 0", Kind::number, "-Infinity", -INFINITY, true},
        {"count(//none)", Kind::number, "0", 0, false},
        {"//item[2]/@id = 'x2'", Kind::boolean, "true", 1, true},
        {"boolean(//none)", Kind::boolean, "false", 0, false},
        {"string(//item[1]/@id)", Kind::string, "x1", none, true},
        {"concat(' ', '12', ' ')", Kind::string, " 12 ", 12, true},
        {"''", Kind::string, "", none, false},
        {"//n", Kind::node_set, "3", 3, true},
        {"//none", Kind::node_set, "", none, false},
        {"count(//d:extra)", Kind::number, "1", 1, true},
    };
    const Document doc = Document::from_xml(kText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xpath);
        const XPathValue value = doc.evaluate(c.xpath);
        EXPECT_EQ(value.kind, c.kind);
        EXPECT_EQ(value.text, c.text);
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(value.as_number())) << value.as_number();
        } else {
            EXPECT_EQ(value.as_number(), c.number);
        }
        EXPECT_EQ(value.as_boolean(), c.boolean);
    }
}

TEST(CppXPath, ElementIsTheContext) {
    const Document doc = Document::from_xml(kText);
    std::vector<double> numbers;
    // The relative path "n" starts at each item in turn, so the results are 3 and then 4.5.
    for (const auto& item : doc.select("//item"))
        numbers.push_back(item.evaluate("number(n)").as_number());
    EXPECT_EQ(numbers, (std::vector<double>{3, 4.5}));
    EXPECT_EQ(doc.select("//item").at(1).evaluate("string(@id)").text, "x2");
    // A removed element is still a context of its own.
    zorvik::Element second = doc.select("//item").at(1);
    second.remove();
    // The removed item still has its own <n> child, while the document's count drops from two
    // items to one.
    EXPECT_EQ(second.evaluate("count(n)").text, "1");
    EXPECT_EQ(doc.evaluate("count(//item)").text, "1");
}

TEST(CppXPath, PrefixesTheHostBinds) {
    Document doc = Document::from_xml("<cmd xmlns=\"urn:job\"><copies>2</copies></cmd>");
    // The default namespace has no prefix in XPath 1.0: the host names one.
    EXPECT_TRUE(doc.select("//copies").empty());
    doc.set_selection_namespaces("xmlns:j='urn:job'");
    // The prefix need not appear in the document; only the URI it stands for has to match.
    EXPECT_EQ(doc.select("//j:copies").size(), 1U);
    EXPECT_EQ(doc.evaluate("number(//j:copies)").as_number(), 2);
    // A new binding replaces the earlier one.
    doc.set_selection_namespaces("xmlns:k='urn:job'");
    std::error_code ec;
    doc.select("//j:copies", ec);
    // Binding k dropped j, and an unbound prefix is an error, not an empty result.
    EXPECT_EQ(ec, errc::failed);
    EXPECT_EQ(doc.select("//k:copies").size(), 1U);

    Document none;
    none.set_selection_namespaces("xmlns:j='urn:job'", ec);
    EXPECT_EQ(ec, errc::bad_parameter);
}

TEST(CppXPath, FailuresNameTheExpression) {
    const Document doc = Document::from_xml(kText);
    // An unclosed call, a function that does not exist and a prefix bound nowhere.
    const std::vector<std::string> bad = {"count(", "unknown(1)", "//q:item"};
    for (const std::string& xpath : bad) {
        SCOPED_TRACE(xpath);
        std::error_code ec;
        const XPathValue value = doc.evaluate(xpath, ec);
        EXPECT_EQ(ec, errc::failed);
        EXPECT_TRUE(value.text.empty());
        try {
            doc.evaluate(xpath);
            // Without this line the test would pass silently if nothing were thrown.
            ADD_FAILURE() << "no exception";
        } catch (const zorvik::error& e) {
            // The message carries the expression in parentheses, so for "count(" the text searched
            // for is "(count()".
            EXPECT_NE(std::string(e.what()).find("(" + xpath + ")"), std::string::npos) << e.what();
        }
    }
    zorvik::Element empty;
    std::error_code ec;
    empty.evaluate("1", ec);
    EXPECT_EQ(ec, errc::bad_parameter);
}

// Values of any length come back whole.
TEST(CppXPath, LongStringValue) {
    Document doc = Document::create("cmd");
    const std::string text(100000, 'z');
    doc.root().append_child("v", text);
    EXPECT_EQ(doc.evaluate("string(/cmd/v)").text, text);
    // The length is computed inside the evaluation, so it checks the stored text separately from
    // the copy returned above.
    EXPECT_EQ(doc.evaluate("string-length(/cmd/v)").as_number(), 100000);
}

}  // namespace
