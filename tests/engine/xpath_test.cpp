// XPath 1.0 on the engine's tree: document order, prefixes in scope,
// numeric errors without a word on stderr, a view kept in step with edits,
// and contexts outside any document.
#include "engine/xpath.h"

#include <libxml/xmlerror.h>

#include "engine_test_support.h"

namespace enginetest {
namespace {

const char kDocument[] =
    "<cmd xmlns:p=\"urn:p\" id=\"r\"><a id=\"1\">x</a><p:b id=\"2\"/><a id=\"3\"><c/>y</a>"
    "<d xmlns=\"urn:d\"><a id=\"4\"/></d><e xmlns:p=\"urn:other\"><p:b id=\"5\"/></e></cmd>";

std::vector<Ref<Node>> select(Node& context, const std::string& expression) {
    std::vector<Ref<Node>> nodes;
    long error = -1;
    EXPECT_TRUE(nodesForXPath(context, expression, nodes, error)) << expression << " " << error;
    EXPECT_EQ(error, 0);
    return nodes;
}

// The selected elements' id attributes (else their names), attributes' values.
std::string ids(const std::vector<Ref<Node>>& nodes) {
    std::string text;
    for (const Ref<Node>& node : nodes) {
        const Element* element = node->asElement();
        const Node* id = element != nullptr ? element->attributeForName("id") : nullptr;
        if (node->kind() == Kind::Attribute) id = node.get();
        text += (text.empty() ? "" : ",") + (id != nullptr ? textOf(*id) : nameOf(*node));
    }
    return text;
}

long failure(Node& context, const std::string& expression) {
    std::vector<Ref<Node>> nodes;
    long error = 0;
    EXPECT_FALSE(nodesForXPath(context, expression, nodes, error)) << expression;
    EXPECT_TRUE(nodes.empty());
    return error;
}

TEST(EngineXPath, SelectsInDocumentOrder) {
    Ref<Document> document = load(kDocument);
    Element& root = *document->rootElement();
    Node& thirdA = *root.childAtIndex(2);
    struct Case {
        Node* context;
        const char* expression;
        const char* selected;
    };
    const Case cases[] = {
        {document.get(), "/cmd/a", "1,3"},
        {document.get(), "//a", "1,3"},  // the one in urn:d has another name
        {document.get(), "//*[local-name()='a']", "1,3,4"},
        {document.get(), "//a[@id='3'] | //a[@id='1']", "1,3"},
        {&root, "a[2]", "3"},
        {&root, "./a/c", "c"},
        {&root, "/cmd/a[1]", "1"},
        {&thirdA, "/cmd/a", "1,3"},
        {&thirdA, "preceding-sibling::*", "1,2"},
        {document.get(), "//p:b", "2"},
        {root.childAtIndex(4), "p:b", "5"},  // p rebound below
        {document.get(), "//@id", "r,1,2,3,4,5"},
        {document.get(), "/cmd/text()", ""},
        {document.get(), "count(//a)", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(select(*c.context, c.expression)), c.selected) << c.expression;

    std::vector<Ref<Node>> attributes = select(*document, "//a/@id");
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0]->kind(), Kind::Attribute);
    EXPECT_EQ(attributes[0]->parent(), root.childAtIndex(0));
    std::vector<Ref<Node>> texts = select(*document, "//a/text()");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1]->kind(), Kind::Text);
    EXPECT_EQ(select(*document, "/")[0].get(), document.get());
    std::vector<Ref<Node>> declarations = select(root, "namespace::*");
    ASSERT_EQ(declarations.size(), 1u);  // the implicit xml one has no node
    EXPECT_EQ(declarations[0].get(), root.namespaces()[0]);
}

// The one-step forms answered on the tree agree with libxml2's long forms.
TEST(EngineXPath, SimpleStepsAgreeWithLibxml2) {
    Ref<Document> document = load(kDocument);
    Element& root = *document->rootElement();
    Node* contexts[] = {document.get(),       &root,
                        root.childAtIndex(2), root.childAtIndex(3),
                        root.attributes()[0], root.childAtIndex(0)->childAtIndex(0)};
    const std::pair<const char*, const char*> forms[] = {
        {"a", "child::a"},        {"*", "child::*"},
        {"@id", "attribute::id"}, {"@*", "attribute::*"},
        {"..", "parent::node()"}, {".", "self::node()"},
        {"cmd", "child::cmd"},    {"@none", "attribute::none"},
    };
    for (Node* context : contexts) {
        for (const auto& form : forms) {
            std::vector<Ref<Node>> simple = select(*context, form.first);
            std::vector<Ref<Node>> full = select(*context, form.second);
            ASSERT_EQ(simple.size(), full.size()) << form.first << " at " << nameOf(*context);
            for (size_t i = 0; i < simple.size(); ++i) EXPECT_EQ(simple[i].get(), full[i].get());
        }
    }
}

TEST(EngineXPath, ErrorsCarryLibxml2NumbersAndPrintNothing) {
    Ref<Document> document = load(kDocument);
    StderrCapture stderrText;
    struct Case {
        const char* expression;
        long error;
    };
    const Case cases[] = {
        {"//a[", XML_XPATH_EXPR_ERROR},
        {"", XML_XPATH_EXPR_ERROR},
        {"no-such-function()", XML_XPATH_UNKNOWN_FUNC_ERROR},
        {"p:no-such-function()", XML_XPATH_UNKNOWN_FUNC_ERROR},
        {"q:f()", XML_XPATH_UNDEF_PREFIX_ERROR},
        {"$q:v", XML_XPATH_UNDEF_PREFIX_ERROR},
        {"//q:a", XML_XPATH_UNDEF_PREFIX_ERROR},
        {"$v", XML_XPATH_UNDEF_VARIABLE_ERROR},
        {"'unclosed", XML_XPATH_UNFINISHED_LITERAL_ERROR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(*document, c.expression), c.error) << c.expression;
    EXPECT_EQ(ids(select(*document, "//*[name()='q:f()']")), "");  // inside a literal
    Ref<Document> twice = load("<cmd><a xml:id=\"i\"/><b xml:id=\"i\"/></cmd>");
    EXPECT_EQ(ids(select(*twice, "//*[@xml:id='i']")), "a,b");
    EXPECT_EQ(stderrText.text(), "");
}

// Each query sees the tree as it is: the view follows every kind of edit.
TEST(EngineXPath, QueriesSeeEveryEdit) {
    Ref<Document> document = load("<cmd><a id=\"1\"/></cmd>");
    Element& root = *document->rootElement();
    EXPECT_EQ(ids(select(*document, "//a")), "1");

    Ref<Element> added = elementWithName("a");
    Ref<Node> id = attributeWithName("id", "2");
    ASSERT_TRUE(added->addAttribute(id.get()));
    ASSERT_TRUE(root.addChild(added.get()));
    EXPECT_EQ(ids(select(*document, "//a")), "1,2");
    EXPECT_EQ(ids(select(*added, "preceding-sibling::a")), "1");

    ASSERT_TRUE(id->setStringValue("two"));
    EXPECT_EQ(ids(select(*document, "//a[@id='two']")), "two");
    ASSERT_TRUE(added->setStringValue("text"));
    EXPECT_EQ(ids(select(*document, "//a[.='text']")), "two");
    added->removeAttributeForName("id");
    EXPECT_EQ(ids(select(*document, "//a[@id]")), "1");
    Ref<Node> ns = namespaceWithName("n", "urn:n");
    ASSERT_TRUE(root.addNamespace(ns.get()));
    Ref<Element> prefixed = elementWithName("n:z");
    ASSERT_TRUE(root.addChild(prefixed.get()));
    EXPECT_EQ(ids(select(root, "n:z")), "n:z");
    ASSERT_TRUE(root.removeChildAtIndex(0));
    EXPECT_EQ(ids(select(*document, "//a")), "a");
}

// The view is rebuilt in place after each edit: what libxml2 keeps beside
// the tree (the xml:id table, namespace declarations, the dictionary of
// names) follows the tree, and nothing of an earlier build is reached.
TEST(EngineXPath, RebuiltViewsFollowIdsDeclarationsAndNames) {
    Ref<Document> document = load("<cmd xmlns:p=\"urn:p\"><a xml:id=\"i1\"/><b/></cmd>");
    Element& root = *document->rootElement();
    Element& a = *root.childAtIndex(0)->asElement();
    Element& b = *root.childAtIndex(1)->asElement();
    EXPECT_EQ(select(*document, "id('i1')").size(), 1u);
    ASSERT_TRUE(a.attributes()[0]->setStringValue("i2"));
    EXPECT_TRUE(select(*document, "id('i1')").empty());
    std::vector<Ref<Node>> byId = select(*document, "id('i2')");
    ASSERT_EQ(byId.size(), 1u);
    EXPECT_EQ(byId[0].get(), &a);
    EXPECT_EQ(ids(select(b, "preceding-sibling::*")), "a");

    Ref<Node> declaration = namespaceWithName("q", "urn:q");
    ASSERT_TRUE(b.addNamespace(declaration.get()));
    // The inherited p copies root's declaration, which stands before a.
    std::vector<Ref<Node>> nodes = select(*document, "//b/namespace::* | //a");
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].get(), root.namespaces()[0]);
    EXPECT_EQ(nodes[1].get(), &a);
    EXPECT_EQ(nodes[2].get(), declaration.get());

    // Each round brings a name the view has not seen, and takes the last one
    // out: the dictionary is renewed along the way.
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "n" + std::to_string(i);
        Ref<Node> attribute = attributeWithName(name, std::to_string(i));
        ASSERT_TRUE(b.addAttribute(attribute.get()));
        if (i > 0) b.removeAttributeForName("n" + std::to_string(i - 1));
        std::vector<Ref<Node>> found = select(*document, "//@" + name + " | //p:none");
        ASSERT_EQ(found.size(), 1u) << name;
        EXPECT_EQ(found[0].get(), attribute.get());
    }
}

TEST(EngineXPath, ResultsHoldTheirNodes) {
    Ref<Document> document = load(kDocument);
    std::vector<Ref<Node>> nodes = select(*document, "//a | //@id");
    document = Ref<Document>();
    ASSERT_EQ(nodes.size(), 8u);
    for (const Ref<Node>& node : nodes) EXPECT_FALSE(nameOf(*node).empty());
}

TEST(EngineXPath, ContextsOutsideAnyDocument) {
    Ref<Document> document = load(kDocument);
    Ref<Node> third = Ref<Node>::retain(document->rootElement()->childAtIndex(2));
    third->detach();
    EXPECT_EQ(ids(select(*third, "c")), "c");
    EXPECT_EQ(ids(select(*third, "./c")), "c");
    EXPECT_EQ(ids(select(*third, "/a")), "3");  // its own tree's top
    EXPECT_EQ(ids(select(*third, "//c/..")), "3");
    EXPECT_EQ(ids(select(*third->childAtIndex(0), "ancestor::*")), "3");
    EXPECT_EQ(ids(select(*document, "//a")), "1");

    Ref<Node> attribute = attributeWithName("x", "1");
    EXPECT_EQ(ids(select(*attribute, "..")), "");
    EXPECT_EQ(ids(select(*attribute, "./..")), "");
    EXPECT_EQ(ids(select(*attribute, ".")), "1");
    EXPECT_EQ(failure(*attribute, "//["), XML_XPATH_EXPR_ERROR);
}

// Text, comments and PIs take their place after the descendants of an
// element before them (libxml2's own order would put them first).
TEST(EngineXPath, EveryKindInDocumentOrder) {
    Ref<Document> document = load("<cmd><x>text<y><w/></y></x><!--c--><?pi d?>tail<z/></cmd>");
    std::string order;
    for (const Ref<Node>& node :
         select(*document, "//* | //text() | //comment() | //processing-instruction()"))
        order += (node->kind() == Kind::Element ? nameOf(*node) : textOf(*node)) + ",";
    EXPECT_EQ(order, "cmd,x,text,y,w,c,d,tail,z,");
}

// Answering simple steps, and dropping the view only on the first edit
// after a query, keep a query after every edit linear.
TEST(EngineXPath, QueryAfterEveryEdit) {
    Ref<Document> document = load("<cmd/>");
    Element& root = *document->rootElement();
    for (int i = 0; i < 20000; ++i) {
        Ref<Element> item = elementWithName("item");
        Ref<Node> n = attributeWithName("n", std::to_string(i));
        ASSERT_TRUE(item->addAttribute(n.get()));
        ASSERT_TRUE(root.addChild(item.get()));
        ASSERT_EQ(select(*item, "..").size(), 1u);
        ASSERT_EQ(textOf(*select(*item, "@n")[0]), std::to_string(i));
    }
    EXPECT_EQ(select(*document, "/cmd/item[@n='19999']").size(), 1u);
    EXPECT_EQ(select(root, "item").size(), 20000u);
}

// Attributes the internal subset declares of type ID name their elements,
// as xml:id does; a copy of the document keeps the declarations.
TEST(EngineXPath, IdFindsDeclaredAndXmlIds) {
    Ref<Document> document = load(
        "<!DOCTYPE a [<!ATTLIST b id ID #IMPLIED><!ATTLIST c key ID #IMPLIED>]>"
        "<a><b id=\"x\"/><c key=\"y\" id=\"n\"/><d id=\"z\" xml:id=\"w\"/><b id=\"x\"/></a>");
    Element& root = *document->rootElement();
    struct Case {
        const char* expression;
        const char* selected;
    };
    const Case cases[] = {
        {"id('x')", "x"},                                  // the first of two
        {"id('y')", "n"},                                  // c's ID is key, not id
        {"id('n z')", ""},                                 // undeclared on c and d
        {"id('w')", "z"},     {"id('w  y\tx')", "x,n,z"},  // document order
        {"id(//b/@id)", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(select(*document, c.expression)), c.selected) << c.expression;
    Ref<Node> copied = document->copy();
    ASSERT_TRUE(copied);
    std::vector<Ref<Node>> found = select(*copied, "id('y')");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->parent(), copied->childAtIndex(0));
    // Edits show at once: a new declared ID, and one taken away.
    Ref<Element> added = elementWithName("b");
    Ref<Node> id = attributeWithName("id", "v");
    ASSERT_TRUE(added->addAttribute(id.get()));
    ASSERT_TRUE(root.addChild(added.get()));
    EXPECT_EQ(select(*document, "id('v')").size(), 1u);
    root.childAtIndex(0)->asElement()->removeAttributeForName("id");
    EXPECT_EQ(select(*document, "id('x')")[0].get(), root.childAtIndex(3));
}

// Nesting past what the stack can safely take is an error, not a crash.
TEST(EngineXPath, DeepExpressionsAreRefused) {
    Ref<Document> document = load(kDocument);
    const long kTooDeep = XML_XPATH_EXPRESSION_OK + 26;  // libxml2's recursion limit
    auto repeated = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += piece;
        return text;
    };
    const std::string cases[] = {
        repeated("(", 100000) + "1" + repeated(")", 100000),
        repeated("-", 100000) + "1",
        repeated("a[", 50000) + "1" + repeated("]", 50000),
        "/" + repeated("a/", 100000) + "a",
        repeated("not(", 50000) + "1" + repeated(")", 50000),
        repeated("1 + ", 100000) + "1",
        repeated("//a | ", 100000) + "//a",
        repeated("1 = ", 100000) + "1",
    };
    for (const std::string& expression : cases)
        EXPECT_EQ(failure(*document, expression), kTooDeep) << expression.substr(0, 20);
    // Depths any real query has are fine.
    EXPECT_EQ(ids(select(*document, repeated("(", 50) + "//a" + repeated(")", 50))), "1,3");
    EXPECT_EQ(ids(select(*document, repeated("//a | ", 300) + "//c")), "1,3,c");
    EXPECT_EQ(ids(select(*document, "/cmd" + repeated("/a/..", 30) + "/a[1]")), "1");
}

// position() and last() have nothing to give outside a predicate.
TEST(EngineXPath, PositionNeedsAPredicate) {
    Ref<Document> document = load(kDocument);
    EXPECT_EQ(failure(*document, "position()"), XML_XPATH_INVALID_CTXT_POSITION);
    EXPECT_EQ(failure(*document, "count(//a) + last()"), XML_XPATH_INVALID_CTXT_SIZE);
    EXPECT_EQ(ids(select(*document, "//a[position() = last()]")), "3");
    EXPECT_EQ(ids(select(*document, "(//*[@id])[last() - 1]")), "4");
}

// A tree far deeper than any parse makes costs no stack, and document order
// in it no walk to the top for every comparison.
TEST(EngineXPath, DeepTrees) {
    Ref<Document> document = load("<cmd/>");
    Node* at = document->rootElement();
    const int kDepth = 20000;
    for (int i = 0; i < kDepth; ++i) {
        Ref<Element> child = elementWithName("d");
        ASSERT_TRUE(at->asParent()->addChild(child.get()));
        at = child.get();
    }
    Ref<Node> leaf = newText("end", false);
    ASSERT_TRUE(at->asParent()->addChild(leaf.get()));
    struct Case {
        const char* expression;
        size_t count;
    };
    const Case cases[] = {
        {"//d", kDepth},
        {"//d[1]", kDepth},
        {"//d/..", kDepth},
        {"(//d)[last()]/ancestor::*", kDepth},
        {"(//d)[last()]/ancestor::*[last()]", 1},
        {"//text()/preceding::node()", 0},
        {"/cmd//d[text()]", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(select(*document, c.expression).size(), c.count) << c.expression;
    std::vector<Ref<Node>> deepest = select(*document, "//*[not(*)]");
    ASSERT_EQ(deepest.size(), 1u);
    EXPECT_EQ(deepest[0].get(), at);
    EXPECT_EQ(select(*at, "string(/)").size(), 0u);
}

}  // namespace
}  // namespace enginetest
