// zorvik::Element and zorvik::Attribute: reading, navigation, editing and
// XPath on elements, each checked against the document's text afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zorvik/document.hpp"

namespace {

using zorvik::Document;
using zorvik::Element;
using zorvik::errc;

// The XML text without its declaration and layout.
std::string compact(const Document& doc) {
    // Normalises the writer's output in two passes, first dropping blanks between tags and then
    // folding empty elements, so that expected strings need no indentation.
    std::string text = doc.xml();
    const size_t declarationEnd = text.find("?>");
    // Cuts through the first "?>"; a text without one is kept whole.
    if (declarationEnd != std::string::npos) text.erase(0, declarationEnd + 2);
    std::string out;
    // While inside a tag the blanks separate attributes and must stay, so the blank test below
    // applies only outside one.
    bool inTag = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') inTag = true;
        if (c == '>') inTag = false;
        // Whitespace between tags is layout.
        if (!inTag && (c == '\n' || c == ' ')) {
            const size_t next = text.find_first_not_of(" \n", i);
            // A dropped blank is not added to out, so out still ends in '>' for the next one and
            // the whole run goes. "<a>\n  <b>" becomes "<a><b>", while in "<a>x <b>" the space
            // stays because out ends in 'x'.
            const bool betweenTags = (out.empty() || out.back() == '>') &&
                                     (next == std::string::npos || text[next] == '<');
            if (betweenTags) continue;
        }
        out += c;
    }
    // Empty elements as <x/>, however the writer spells them: "<x ...></x>".
    for (size_t close = out.find("></"); close != std::string::npos;
         close = out.find("></", close + 1)) {
        // The last '<' at or before close opens the tag that ends there. In "<a n=\"1\"></a>" the
        // name is "a" and the end tag matches; in "</b></a>" it is "/b", which does not match "a",
        // so that text is left alone.
        const size_t open = out.rfind('<', close);
        const size_t nameEnd = out.find_first_of(" >", open);
        const std::string name = out.substr(open + 1, nameEnd - open - 1);
        if (out.compare(close + 3, name.size() + 1, name + ">") == 0) {
            // The length covers ">", "</", the name and the final ">", which is the name plus
            // four: for "a", five characters become "/>".
            out.replace(close, name.size() + 4, "/>");
        }
    }
    return out;
}

// Keeps order and duplicates, so one comparison with a list checks which elements came back, how
// many and in what order.
std::vector<std::string> names(const zorvik::Elements& elements) {
    std::vector<std::string> out;
    for (const auto& e : elements) out.push_back(e.name());
    return out;
}

TEST(CppElement, ReadsNamesValuesTextAndAttributes) {
    const Document doc = Document::from_xml(
        "<cmd xmlns:p=\"urn:p\"><item id=\"a\" p:k=\"1\">first<b>inner</b>last</item></cmd>");
    const Element item = doc.select("//item").at(0);
    EXPECT_EQ(item.name(), "item");
    // value() gives only the text ahead of <b>, while text() joins the text at all depths:
    // "first", "inner" and "last".
    EXPECT_EQ(item.value(), "first");
    EXPECT_EQ(item.text(), "firstinnerlast");
    EXPECT_EQ(item.attribute("id"), std::optional<std::string>("a"));
    // The lookup uses the name as written, prefix included.
    EXPECT_EQ(item.attribute("p:k"), std::optional<std::string>("1"));
    EXPECT_EQ(item.attribute("missing"), std::nullopt);
    // A namespace declaration is no attribute.
    EXPECT_EQ(doc.root().attribute("xmlns:p"), std::nullopt);

    // The listing does include the namespace declaration that attribute() does not find;
    // is_namespace() tells it apart, shown here as " ns". The root's entries come first, then the
    // item's.
    std::vector<std::string> seen;
    for (const auto& a : doc.root().attributes())
        seen.push_back(a.name() + "=" + a.value() + (a.is_namespace() ? " ns" : ""));
    for (const auto& a : item.attributes())
        seen.push_back(a.name() + "=" + a.value() + (a.is_namespace() ? " ns" : ""));
    EXPECT_EQ(seen, (std::vector<std::string>{"xmlns:p=urn:p ns", "id=a", "p:k=1"}));
}

TEST(CppElement, NavigationStopsWithNone) {
    const Document doc = Document::from_xml("<cmd><a/>text<b/><c/></cmd>");
    const Element root = doc.root();
    // The text between <a/> and <b/> is not an element, so neither the child list nor the sibling
    // steps below stop at it.
    EXPECT_EQ(names(root.children()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(root.first_child()->name(), "a");
    EXPECT_EQ(root.last_child()->name(), "c");
    const Element b = root.first_child()->next_sibling().value();
    EXPECT_EQ(b.name(), "b");
    EXPECT_EQ(b.previous_sibling()->name(), "a");
    EXPECT_EQ(b.parent()->name(), "cmd");
    // Starts as a failure, so the check after the call proves that running out of siblings clears
    // the code and counts as success.
    std::error_code ec = make_error_code(errc::failed);
    EXPECT_EQ(root.last_child()->next_sibling(ec), std::nullopt);
    EXPECT_FALSE(ec);
    EXPECT_EQ(b.first_child(), std::nullopt);
    // The parent of the root is the document node, whose name is empty; it has none.
    const std::optional<Element> documentNode = root.parent();
    // Stops the test here if there is no value, since the next lines dereference it.
    ASSERT_TRUE(documentNode);
    EXPECT_EQ(documentNode->name(), "");
    EXPECT_EQ(documentNode->parent(), std::nullopt);
    // Walking with the sibling steps.
    std::vector<std::string> walked;
    // The form without an error code also returns no value after the last sibling instead of
    // throwing, which is what ends this loop.
    for (auto child = root.first_child(); child; child = child->next_sibling())
        walked.push_back(child->name());
    EXPECT_EQ(walked, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CppElement, ChildrenByNameAndSelectFromAnElement) {
    const Document doc =
        Document::from_xml("<cmd><g><x id=\"1\"/><y/><x id=\"2\"><x id=\"3\"/></x></g></cmd>");
    const Element g = doc.select("/cmd/g").at(0);
    // Children only, not deeper descendants.
    EXPECT_EQ(g.children("x").size(), 2U);
    EXPECT_TRUE(g.children("none").empty());
    std::vector<std::string> ids;
    // The leading dot keeps the search below g. Results come in document order, so the nested x
    // with id 3 follows its parent with id 2, although it is no child of g.
    for (const auto& x : g.select(".//x")) ids.push_back(*x.attribute("id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3"}));
    // An expression that matches nothing gives an empty list and no exception; only one that
    // cannot be evaluated, like the unclosed "x[" below, is a failure.
    EXPECT_TRUE(g.select("z").empty());
    std::error_code ec;
    g.select("x[", ec);
    EXPECT_EQ(ec, errc::failed);
}

// Each edit, as the document's text shows it afterwards.
TEST(CppElement, EditsShowInTheText) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas can capture nothing and must reach their nodes
        // from the root they are given.
        void (*edit)(Element& root);
        const char* expected;
    };
    // Some results depend on position: clone() puts its copy at the end of the parent, so the copy
    // of <a> lands after <b>, and a shallow clone still carries the attributes. insert_copy_before
    // and replace_child take the incoming node first and the existing child second.
    const Case cases[] = {
        {"set_value replaces the content", [](Element& r) { r.select("a").at(0).set_value("new"); },
         "<cmd><a>new</a><b k=\"v\"/></cmd>"},
        {"set_attribute adds", [](Element& r) { r.select("a").at(0).set_attribute("n", "1"); },
         "<cmd><a n=\"1\">old<i/></a><b k=\"v\"/></cmd>"},
        {"set_attribute replaces", [](Element& r) { r.select("b").at(0).set_attribute("k", "w"); },
         "<cmd><a>old<i/></a><b k=\"w\"/></cmd>"},
        {"remove_attribute", [](Element& r) { r.select("b").at(0).remove_attribute("k"); },
         "<cmd><a>old<i/></a><b/></cmd>"},
        {"an attribute selected by XPath takes a value",
         [](Element& r) { r.select("b/@k").at(0).set_value("x&y"); },
         "<cmd><a>old<i/></a><b k=\"x&amp;y\"/></cmd>"},
        {"append_child", [](Element& r) { r.append_child("c"); },
         "<cmd><a>old<i/></a><b k=\"v\"/><c/></cmd>"},
        {"append_child with a value", [](Element& r) { r.append_child("c", "1<2"); },
         "<cmd><a>old<i/></a><b k=\"v\"/><c>1&lt;2</c></cmd>"},
        {"append_cdata_child", [](Element& r) { r.append_cdata_child("c", "1<2"); },
         "<cmd><a>old<i/></a><b k=\"v\"/><c><![CDATA[1<2]]></c></cmd>"},
        {"append_cdata after the children",
         [](Element& r) { r.select("a").at(0).append_cdata("z"); },
         "<cmd><a>old<i/><![CDATA[z]]></a><b k=\"v\"/></cmd>"},
        {"append_child_ns", [](Element& r) { r.append_child_ns("c", "urn:c"); },
         "<cmd><a>old<i/></a><b k=\"v\"/><c xmlns=\"urn:c\"/></cmd>"},
        {"remove", [](Element& r) { r.select("a").at(0).remove(); }, "<cmd><b k=\"v\"/></cmd>"},
        {"clone deep", [](Element& r) { r.select("a").at(0).clone(); },
         "<cmd><a>old<i/></a><b k=\"v\"/><a>old<i/></a></cmd>"},
        {"clone shallow", [](Element& r) { r.select("b").at(0).clone(false); },
         "<cmd><a>old<i/></a><b k=\"v\"/><b k=\"v\"/></cmd>"},
        {"insert_copy_before",
         [](Element& r) { r.insert_copy_before(r.select("b").at(0), r.select("a").at(0)); },
         "<cmd><b k=\"v\"/><a>old<i/></a><b k=\"v\"/></cmd>"},
        {"replace_child",
         [](Element& r) {
             // The temporary document is gone at the end of this statement; the element keeps its
             // node alive until it is put into the tree.
             Element fresh = Document::create("n").root();
             r.replace_child(fresh, r.select("a").at(0));
         },
         "<cmd><n/><b k=\"v\"/></cmd>"},
        {"append_move within the tree", [](Element& r) { r.append_move(r.select("a").at(0)); },
         "<cmd><b k=\"v\"/><a>old<i/></a></cmd>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Parsed anew for each case, so no edit sees the result of another. The document can be
        // const because the edits go through the element.
        const Document doc = Document::from_xml("<cmd><a>old<i/></a><b k=\"v\"/></cmd>");
        Element root = doc.root();
        c.edit(root);
        EXPECT_EQ(compact(doc), c.expected);
    }
}

// What an edit returns names the node in the tree; what it was given keeps
// naming the node it named.
TEST(CppElement, EditResultsNameTheNodesInTheTree) {
    const Document doc = Document::from_xml("<cmd><a/><b/></cmd>");
    Element root = doc.root();
    // The attribute set through the returned value appears in the document's text, so the value
    // names the node in the tree and not a separate copy.
    Element made = root.append_child("c");
    made.set_attribute("k", "1");
    EXPECT_EQ(compact(doc), "<cmd><a/><b/><c k=\"1\"/></cmd>");

    const Document other = Document::from_xml("<cmd><m>moved</m></cmd>");
    Element moving = other.select("//m").at(0);
    // Between documents the node to edit afterwards is the returned one: the "here" attribute set
    // on it shows up in doc, while the value passed in is left without a parent.
    Element arrived = root.append_move(moving);
    arrived.set_attribute("here", "1");
    EXPECT_EQ(compact(doc), "<cmd><a/><b/><c k=\"1\"/><m here=\"1\">moved</m></cmd>");
    EXPECT_EQ(compact(other), "<cmd/>");
    // The value given still names the node moved out of the other document.
    EXPECT_EQ(moving.text(), "moved");
    EXPECT_EQ(moving.parent(), std::nullopt);

    // Taken before the replacement, because "//a" would find nothing afterwards.
    Element replaced = doc.select("//a").at(0);
    Element fresh = Document::create("r").root();
    root.replace_child(fresh, replaced);
    EXPECT_EQ(replaced.parent(), std::nullopt);
    EXPECT_EQ(replaced.name(), "a");
    // A detached element can be put back.
    root.append_move(replaced);
    // The element returns at the end, not at its old place, which <r/> now holds.
    EXPECT_EQ(compact(doc), "<cmd><r/><b/><c k=\"1\"/><m here=\"1\">moved</m><a/></cmd>");
}

TEST(CppElement, RefusedEditsReportAndChangeNothing) {
    const Document doc = Document::from_xml("<cmd><a><b/></a></cmd>");
    Element root = doc.root();
    Element a = doc.select("//a").at(0);
    // The four refusals that follow are all compared with this one text, so a partial change by
    // any of them would show.
    const std::string before = compact(doc);
    std::error_code ec;
    // Into itself, below itself, cloning the root, a bad name.
    a.append_move(a, ec);
    EXPECT_EQ(ec, errc::failed);
    // <b> is a child of <a>, so this move would make <a> its own descendant.
    doc.select("//b").at(0).append_move(a, ec);
    EXPECT_EQ(ec, errc::failed);
    // A clone goes under the same parent as its source, and for the root that would mean a second
    // root element.
    root.clone(true, ec);
    EXPECT_EQ(ec, errc::failed);
    EXPECT_FALSE(root.append_child("not a name", ec));
    // Checks only that some error is reported, not which one.
    EXPECT_TRUE(ec);
    EXPECT_EQ(compact(doc), before);
    // Removing an attribute that is not there changes nothing and is no failure.
    a.remove_attribute("none", ec);
    // The code still held the failure of the bad name, so this also shows that a successful call
    // clears it.
    EXPECT_FALSE(ec);
    EXPECT_EQ(compact(doc), before);
    // The same refusals through the forms without an error code, which throw instead.
    EXPECT_THROW(a.append_move(a), zorvik::error);
    EXPECT_THROW(root.clone(), zorvik::error);
}

TEST(CppElement, EmptyValueFailsWithBadParameter) {
    // Default-constructed, so it names no node. The reading calls then return their empty result
    // and report through the code, while the forms without a code throw.
    Element none;
    std::error_code ec;
    EXPECT_EQ(none.name(ec), "");
    EXPECT_EQ(ec, errc::bad_parameter);
    EXPECT_EQ(none.parent(ec), std::nullopt);
    EXPECT_EQ(ec, errc::bad_parameter);
    EXPECT_EQ(none.attribute("id", ec), std::nullopt);
    EXPECT_EQ(ec, errc::bad_parameter);
    EXPECT_TRUE(none.children(ec).empty());
    EXPECT_EQ(ec, errc::bad_parameter);
    // Takes no error code and simply answers false for an empty value.
    EXPECT_FALSE(none.is_attribute());
    EXPECT_THROW(none.value(), zorvik::error);
    EXPECT_THROW(none.set_value("x"), zorvik::error);
    EXPECT_THROW(none.first_child(), zorvik::error);
}

// Texts of every length come back whole in one call: the two-call protocol
// is inside.
TEST(CppElement, LongAndEmptyTextsComeBackWhole) {
    // Covers the empty text, both sides of the step from 255 to 256, and one more than 65536.
    const std::vector<size_t> lengths = {0, 1, 255, 256, 65537};
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string text(length, 'v');
        Document doc = Document::create("cmd");
        // The name is one character longer than the text because an element name cannot be empty:
        // length 0 gives the name "n".
        Element child = doc.root().append_child(std::string(length + 1, 'n'), text);
        child.set_attribute("a", text);
        EXPECT_EQ(child.value(), text);
        EXPECT_EQ(child.text(), text);
        EXPECT_EQ(child.name(), std::string(length + 1, 'n'));
        // The result is an optional, so for length 0 this also tells an attribute with an empty
        // value from a missing one.
        EXPECT_EQ(child.attribute("a"), text);
    }
}

// A subtree read as a Record and built again elsewhere is the same subtree,
// namespace declarations included; a record that cannot be built whole
// leaves the tree as it was.
TEST(CppElement, RecordsReadAndBuildSubtrees) {
    const Document source = Document::from_xml(
        "<cmd><job xmlns=\"urn:d\" xmlns:p=\"urn:p\" id=\"1\" p:k=\"v\">head<part n=\"a\">x</part>"
        "<part n=\"b\"><leaf/></part></job></cmd>");
    // The star is needed because job is in the namespace urn:d, and a plain "job" step in XPath
    // matches only names in no namespace.
    const zorvik::Record record = source.select("/cmd/*").at(0).read_record();
    EXPECT_EQ(record.name, "job");
    EXPECT_EQ(record.value, "head");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Declarations are listed after the ordinary attributes, although the source text writes them
    // first.
    EXPECT_EQ(record.attributes,
              (Pairs{{"id", "1"}, {"p:k", "v"}, {"xmlns", "urn:d"}, {"xmlns:p", "urn:p"}}));
    ASSERT_EQ(record.children.size(), 2U);
    // The namespace inherited from job is not repeated here; only what is written on the element
    // itself is recorded.
    EXPECT_EQ(record.children[1].attributes, (Pairs{{"n", "b"}}));
    EXPECT_EQ(record.children[1].children.at(0).name, "leaf");

    Document target = Document::create("cmd");
    Element built = target.root().append_record(record);
    EXPECT_EQ(built.name(), "job");
    EXPECT_EQ(built.read_record(), record);
    // The text reads back as the same subtree.
    const Document again = Document::from_xml(target.xml());
    // Going through text checks that the declarations were really written, which comparing the
    // built tree alone would not show.
    EXPECT_EQ(again.root().first_child()->read_record(), record);

    // Built from scratch: CDATA and a default namespace.
    zorvik::Record fresh;
    fresh.name = "n";
    fresh.value = "1<2";
    fresh.cdata = true;
    fresh.namespace_uri = "urn:n";
    // The fields in order are name, value, cdata, namespace_uri, attributes and children.
    fresh.children.push_back({"c", "", false, "", {{"k", "v"}}, {}});
    target.root().append_record(fresh);
    // Looks only for the start of the element, since its child <c> follows the CDATA section.
    EXPECT_NE(target.xml().find("<n xmlns=\"urn:n\"><![CDATA[1<2]]>"), std::string::npos)
        << target.xml();

    // A bad name deep down: nothing of the record stays.
    const std::string before = compact(target);
    zorvik::Record broken = record;
    // The bad name sits two levels below the top, so refusing the record must also leave no trace
    // of the valid elements above it.
    broken.children[1].children[0].name = "not a name";
    std::error_code ec;
    EXPECT_FALSE(target.root().append_record(broken, ec));
    EXPECT_TRUE(ec);
    EXPECT_EQ(compact(target), before);
    EXPECT_THROW(target.root().append_record(broken), zorvik::error);
    EXPECT_EQ(compact(target), before);
}

// A text with a NUL inside cannot reach the library whole: it is refused
// before any call, and nothing changes (never a success on the cut text).
TEST(CppElement, TextsWithANulAreRefused) {
    using namespace std::string_literals;
    // The s suffix keeps all three characters; as a plain C string the text would end after "a".
    const std::string cut = "a\0b"s;
    struct Case {
        const char* what;
        // Needs std::function because the lambdas capture the cut text, which a function pointer
        // cannot do.
        std::function<void(Document&, Element&, std::error_code&)> call;
    };
    // Several texts would be valid if cut at the NUL: "k" names an existing attribute, "b" an
    // existing child, and "1\0+1" would evaluate as 1. Accepting the shortened text would
    // therefore look like success.
    const std::vector<Case> cases = {
        {"set_value", [&](Document&, Element& a, std::error_code& ec) { a.set_value(cut, ec); }},
        {"append_cdata",
         [&](Document&, Element& a, std::error_code& ec) { a.append_cdata(cut, ec); }},
        {"set_attribute name",
         [&](Document&, Element& a, std::error_code& ec) { a.set_attribute(cut, "v", ec); }},
        {"set_attribute value",
         [&](Document&, Element& a, std::error_code& ec) { a.set_attribute("k", cut, ec); }},
        {"an attribute's value",
         [&](Document& d, Element&, std::error_code& ec) {
             d.select("//@k").at(0).set_value(cut, ec);
         }},
        {"remove_attribute",
         [&](Document&, Element& a, std::error_code& ec) { a.remove_attribute("k"s + '\0', ec); }},
        {"append_child name",
         [&](Document&, Element& a, std::error_code& ec) { a.append_child(cut, ec); }},
        {"append_child value",
         [&](Document&, Element& a, std::error_code& ec) { a.append_child("c", cut, ec); }},
        {"append_child_ns",
         [&](Document&, Element& a, std::error_code& ec) { a.append_child_ns("c", cut, ec); }},
        {"children by name",
         [&](Document&, Element& a, std::error_code& ec) { a.children("b"s + '\0', ec); }},
        {"select from an element",
         [&](Document&, Element& a, std::error_code& ec) { a.select("b"s + '\0' + "|*", ec); }},
        {"select", [&](Document& d, Element&, std::error_code& ec) { d.select("//a\0"s, ec); }},
        {"evaluate", [&](Document& d, Element&, std::error_code& ec) { d.evaluate("1\0+1"s, ec); }},
        {"selection namespaces",
         [&](Document& d, Element&, std::error_code& ec) {
             d.set_selection_namespaces("xmlns:p='urn:p'\0"s, ec);
         }},
        {"save", [&](Document& d, Element&, std::error_code& ec) { d.save("/tmp/x\0y"s, ec); }},
        {"create", [&](Document&, Element&, std::error_code& ec) { Document::create(cut, ec); }},
        {"from_file",
         [&](Document&, Element&, std::error_code& ec) { Document::from_file("/etc\0x"s, ec); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Contains the k attribute and the <b/> child that the shortened names would hit, so a
        // wrong removal would change the text.
        Document doc = Document::from_xml("<cmd><a k=\"v\">t<b/></a></cmd>");
        Element a = doc.select("//a").at(0);
        const std::string before = compact(doc);
        // Fresh for each case, so an earlier refusal cannot satisfy the check below.
        std::error_code ec;
        c.call(doc, a, ec);
        EXPECT_EQ(ec, errc::bad_parameter);
        EXPECT_EQ(compact(doc), before);
    }
    Element a = Document::from_xml("<cmd><a/></cmd>").root();
    EXPECT_THROW(a.set_value(cut), zorvik::error);
}

}  // namespace
