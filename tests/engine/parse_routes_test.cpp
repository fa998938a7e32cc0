// The two ways a document becomes our tree: the streaming parse builds it
// from libxml2's events, and the validating parse (taken for a document whose
// internal subset declares its elements, when validation is asked for) imports
// the tree libxml2 built and validated. For the same valid documents both give
// the same tree, to the last attribute, text node and declaration, blanks
// included: both judge them by the one rule of indentation, which looks at
// the declarations too.
#include "engine_test_support.h"
#include "engine/tree_walk.h"

namespace enginetest {
namespace {

// Every node with its kind, name, value and CDATA flag, attributes and
// namespace declarations in order, and the document's declaration values.
std::string dump(const Document& document) {
    std::string text = "version=" + document.version() +
                       " encoding=" + document.characterEncoding() +
                       " standalone=" + (document.isStandalone() ? "yes" : "no") + "\n";
    if (const LeafNode* dtd = document.dtd())
        text += "dtd " + nameOf(*dtd) + ": " + std::string(dtd->value()) + "\n";
    size_t depth = 0;
    walkSubtree(
        document,
        [&](const Node& node) {
            text += std::string(depth * 2, ' ') + std::to_string(kindNumber(&node));
            if (node.name() != nullptr) text += " " + *node.name();
            if (const LeafNode* leaf = node.asLeaf()) {
                text += " [" + std::string(leaf->value()) + "]";
                if (leaf->isCData()) text += " cdata";
            }
            if (const Element* element = node.asElement()) {
                for (const Node* declaration : element->namespaces())
                    text += " xmlns:" + nameOf(*declaration) + "=" + textOf(*declaration);
                for (const Node* attribute : element->attributes())
                    text += " @" + nameOf(*attribute) + "=" + textOf(*attribute);
            }
            text += "\n";
            if (node.asParent() != nullptr) ++depth;
        },
        [&](const Node&) { --depth; });
    return text;
}

const char kSubset[] =
    "<!DOCTYPE cmd [\n"
    "<!ELEMENT cmd (#PCDATA | a | p:b | c | mixed)*>\n"
    "<!ELEMENT a (c*)>\n"
    "<!ELEMENT p:b EMPTY>\n"
    "<!ELEMENT c (#PCDATA)>\n"
    "<!ELEMENT mixed (#PCDATA | c)*>\n"
    "<!ATTLIST cmd xmlns:p CDATA #IMPLIED id CDATA #IMPLIED xml:space (default|preserve) "
    "#IMPLIED>\n"
    "<!ATTLIST a x CDATA #IMPLIED y CDATA 'default' z NMTOKENS #IMPLIED\n"
    "          xml:space (default|preserve) #IMPLIED>\n"
    "<!ATTLIST p:b p:y CDATA #IMPLIED xmlns:q CDATA #IMPLIED>\n"
    "<!ENTITY word 'entity text'>\n"
    "<!ENTITY markup '<c>inside</c>'>\n"
    "<!ENTITY quoted '\"q\" &amp; more'>\n"
    "<!-- a comment in the subset -->\n"
    "]>";

const char* const kBodies[] = {
    "<cmd/>",
    "<cmd>text &amp; &lt;more&gt; &#x65E5;&#26412;</cmd>",
    "<cmd id=\"7\"><a x=\"1\" z=\" one  two \"><c>c1</c>\n  <c>c2</c></a></cmd>",
    "<cmd xmlns:p=\"urn:p\"><p:b p:y=\"2\" xmlns:q=\"urn:q\"/></cmd>",
    "<cmd><c><![CDATA[<raw> & ]]]]><![CDATA[>]]></c><c>a<![CDATA[b]]>c</c></cmd>",
    "<cmd><!--lead--><?pi data?><a/><?empty?><!---->tail</cmd>",
    "<cmd>&word; and &markup; and &quoted;</cmd>",
    "<cmd><a x=\"&word; &#9;tab&#10;line\"/><a x='&quoted;'/></cmd>",
    "<cmd><mixed>one <c>two</c> three\n   <c/>end</mixed><a/></cmd>",
    "<cmd>\r\nline\rbreaks\r\n</cmd>",
    "<cmd>\n  <a>\n    <c>x</c>\n    <c> </c>\n  </a>\n  <mixed> <c/> </mixed>\n</cmd>",
    "<cmd><a>\n  <c/>&#32;<c/>\n</a><a>\n<c/>\n</a></cmd>",
    "<cmd xml:space=\"preserve\"><a>\n <c/>\n</a><a xml:space=\"default\">\n <c/>\n</a></cmd>",
};

std::vector<std::string> documents() {
    std::vector<std::string> texts;
    for (const char* body : kBodies) {
        texts.push_back(std::string(kSubset) + body);
        texts.push_back(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!--before-->" +
            std::string(kSubset) + "<?after-dtd x?>" + body + "<!--after-->");
    }
    return texts;
}

TEST(EngineParseRoutes, StreamingAndValidatingGiveTheSameTree) {
    for (unsigned long cdata : {kPreserveCDATA, 0ul}) {
        for (const std::string& text : documents()) {
            ParseResult streamed = parseText(text, cdata);
            ParseResult validated = parseText(text, cdata | kValidate);
            ASSERT_TRUE(streamed.document) << text;
            ASSERT_TRUE(validated.document) << text;
            EXPECT_EQ(streamed.error, 0) << text;
            EXPECT_EQ(validated.error, 0) << text;
            EXPECT_EQ(dump(*validated.document), dump(*streamed.document)) << text;
        }
    }
}

// The validating route is really taken: an invalid document loads only
// without validation.
TEST(EngineParseRoutes, TheValidatingRouteJudges) {
    const std::string invalid = std::string(kSubset) + "<cmd><undeclared/></cmd>";
    EXPECT_NE(parseText(invalid, kPreserveCDATA | kValidate).error, 0);
    ParseResult streamed = parseText(invalid, kPreserveCDATA);
    ASSERT_TRUE(streamed.document);
    EXPECT_EQ(streamed.error, 0);
}

}  // namespace
}  // namespace enginetest
