// The engine's serializer: layout, escaping, declaration, DOCTYPE, and text
// that reads back as it was.
#include "engine_test_support.h"

namespace enginetest {
namespace {

TEST(EngineWriter, PrettyLayout) {
    Ref<Document> document = load(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><!--lead--><cmd xmlns=\"urn:d\" "
        "xmlns:p=\"urn:p\" "
        "id=\"1\"><empty/><p:full a=\"b\"><inner>text</inner><!--c--><?pi x?></p:full>"
        "<mixed>one <b>two</b> three<c><d/></c></mixed><cd><![CDATA[<raw>]]></cd><blank>  </blank>"
        "</cmd>");
    EXPECT_EQ(serialized(*document),
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
              "<!--lead-->\n"
              "<cmd xmlns=\"urn:d\" xmlns:p=\"urn:p\" id=\"1\">\n"
              "    <empty></empty>\n"
              "    <p:full a=\"b\">\n"
              "        <inner>text</inner>\n"
              "        <!--c-->\n"
              "        <?pi x?>\n"
              "    </p:full>\n"
              "    <mixed>one <b>two</b> three<c><d></d></c></mixed>\n"
              "    <cd><![CDATA[<raw>]]></cd>\n"
              "    <blank>  </blank>\n"
              "</cmd>");
}

TEST(EngineWriter, CompactWithoutThePrettyBit) {
    Ref<Document> document = load("<cmd><a><b/></a></cmd>");
    EXPECT_EQ(
        serialized(*document, kIncludeContentTypeDeclaration),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<cmd><a><b></b></a></cmd>");
}

// Only the root's end tag may read as the container's end marker "</cmd>";
// other names and a prefixed cmd keep the plain form.
TEST(EngineWriter, CmdBelowTheRootEndsDifferently) {
    Ref<Document> document =
        load("<cmd><cmd/><a><cmd x=\"1\">t</cmd><p:cmd xmlns:p=\"urn:p\"/></a></cmd>");
    EXPECT_EQ(serialized(*document, kIncludeContentTypeDeclaration),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
              "<cmd><cmd></cmd ><a><cmd x=\"1\">t</cmd ><p:cmd xmlns:p=\"urn:p\"></p:cmd></a>"
              "</cmd>");
}

TEST(EngineWriter, Declaration) {
    Ref<Element> root = elementWithName("cmd");
    Ref<Document> document = documentWithRootElement(root.get());
    EXPECT_EQ(serialized(*document),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<cmd></cmd>");
    ASSERT_TRUE(document->setVersion("1.1"));
    ASSERT_TRUE(document->setCharacterEncoding("utf-8"));
    document->setStandalone(true);
    EXPECT_EQ(serialized(*document),
              "<?xml version=\"1.1\" encoding=\"utf-8\" standalone=\"yes\"?>\n<cmd></cmd>");
    EXPECT_EQ(serialized(*document, kPrettyPrint),
              "<?xml version=\"1.1\" standalone=\"yes\"?>\n<cmd></cmd>");
    ASSERT_TRUE(document->setCharacterEncoding("a\"b"));  // cannot break out of its quotes
    EXPECT_NE(serialized(*document).find("encoding=\"a&quot;b\""), std::string::npos);
}

// Text, CDATA and attribute values read back byte for byte (a CDATA
// section has no escape for a carriage return, which reads back as a line
// feed); the bytes ` standalone="no"` never appear outside the declaration.
TEST(EngineWriter, EscapingReadsBack) {
    const std::string values[] = {
        "a&b<c>d", " standalone=\"no\" standalone=\"no\"", "tab\tline\nreturn\rend",
        "]]>",     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "'single' \"double\"",
    };
    for (const std::string& value : values) {
        std::string cdataValue = value;
        for (char& c : cdataValue) c = c == '\r' ? '\n' : c;
        Ref<Element> root = elementWithName("cmd");
        Ref<Node> attribute = attributeWithName("v", value);
        ASSERT_TRUE(root->addAttribute(attribute.get()));
        Ref<Element> text = elementWithName("text");
        ASSERT_TRUE(text->setStringValue(value));
        Ref<Element> cdata = elementWithName("cdata");
        Ref<Node> section = newText(value, true);
        ASSERT_TRUE(cdata->addChild(section.get()));
        ASSERT_TRUE(root->addChild(text.get()));
        ASSERT_TRUE(root->addChild(cdata.get()));
        Ref<Document> document = documentWithRootElement(root.get());

        const std::string xml = serialized(*document);
        EXPECT_EQ(xml.find(" standalone=\"no\"", 40), std::string::npos) << xml;
        Ref<Document> again = load(xml);
        ASSERT_TRUE(again) << xml;
        const Element& reread = *again->rootElement();
        EXPECT_EQ(textOf(*reread.attributeForName("v")), value) << xml;
        EXPECT_EQ(textOf(*reread.childAtIndex(0)), value) << xml;
        EXPECT_EQ(textOf(*reread.childAtIndex(1)), cdataValue) << xml;
        EXPECT_EQ(reread.childAtIndex(1)->childCount(), 1u) << xml;
    }
}

TEST(EngineWriter, EscapedForms) {
    Ref<Document> document =
        load("<cmd a=\"&amp;&lt;&gt;&quot;&#9;&#10;&#13;\">&amp;&lt;&gt;\"&#13;'</cmd>");
    EXPECT_EQ(body(*document),
              "<cmd a=\"&amp;&lt;&gt;&quot;&#9;&#10;&#13;\">&amp;&lt;&gt;&quot;&#13;'</cmd>");
}

TEST(EngineWriter, SectionEndInsideCData) {
    Ref<Element> root = elementWithName("cmd");
    Ref<Node> section = newText("a]]>b]]>", true);
    ASSERT_TRUE(root->addChild(section.get()));
    Ref<Document> document = documentWithRootElement(root.get());
    EXPECT_EQ(body(*document), "<cmd><![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>]]></cmd>");
}

TEST(EngineWriter, DoctypeWrittenBack) {
    const std::string text =
        "<!DOCTYPE cmd SYSTEM \"cmd.dtd\" [<!ELEMENT cmd (a)><!ELEMENT a (#PCDATA)>"
        "<!ENTITY e \"x\"><!ATTLIST a id ID #IMPLIED>]><cmd><a id=\"i\">&e;</a></cmd>";
    Ref<Document> document = load(text);
    const std::string xml = serialized(*document);
    EXPECT_NE(xml.find("?>\n<!DOCTYPE cmd SYSTEM \"cmd.dtd\" [\n<!ELEMENT cmd (a)>\n"
                       "<!ELEMENT a (#PCDATA)>\n<!ENTITY e \"x\">\n"
                       "<!ATTLIST a id ID #IMPLIED>\n]>\n<cmd>"),
              std::string::npos)
        << xml;
    ParseResult again = parseText(xml);  // validated against the same subset again
    ASSERT_TRUE(again.document);
    EXPECT_EQ(again.error, 0);
    EXPECT_EQ(serialized(*again.document), xml);
}

// A document that declares another encoding keeps its declaration; its
// non-ASCII text goes as character references, so the bytes read the same
// under that encoding.
TEST(EngineWriter, OtherDeclaredEncoding) {
    Ref<Document> document =
        load("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><cmd a=\"\xE9\">\xE9\xFF</cmd>");
    const std::string xml = serialized(*document);
    EXPECT_EQ(xml,
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?>\n"
              "<cmd a=\"&#xE9;\">&#xE9;&#xFF;</cmd>");
    Ref<Document> again = load(xml);
    EXPECT_EQ(textOf(*again->rootElement()), "\xC3\xA9\xC3\xBF");
}

TEST(EngineWriter, NoLineBreakAfterTheRoot) {
    Ref<Document> document = load("<cmd>\n</cmd>\n\n");
    const std::string xml = serialized(*document);
    EXPECT_EQ(xml.substr(xml.size() - 6), "</cmd>");
}

}  // namespace
}  // namespace enginetest
