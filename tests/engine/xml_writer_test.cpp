// The engine's serializer: layout, escaping, declaration, DOCTYPE, and text
// that reads back as it was.
#include <algorithm>
#include <functional>
#include <vector>

#include "engine/readable_text.h"
#include "plinth/xml_chars.h"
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
    // No parse would read a declaration that cannot spell its values.
    ASSERT_TRUE(document->setCharacterEncoding("a\"b"));
    std::string out = "stale";
    WriteReport report;
    EXPECT_FALSE(XMLDataWithOptions(*document, writerOptions(), out, &report));
    EXPECT_EQ(report.unreadable, Unreadable::Encoding);
    EXPECT_EQ(out, "");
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

// The DOCTYPE is written as it was read: its internal subset in its order,
// notations and declarations of external entities included, in its place
// among the comments and instructions around it.
TEST(EngineWriter, DoctypeWrittenBack) {
    const std::string doctype =
        "<!DOCTYPE cmd [<!ELEMENT cmd (a)><!ELEMENT a (#PCDATA)>\n"
        "<!NOTATION z SYSTEM \"z\"><!NOTATION b SYSTEM \"b\"><!NOTATION m PUBLIC \"m\">"
        "<!ENTITY e \"x\"><!ENTITY ext SYSTEM \"ext.xml\"><!-- kept -->"
        "<!ATTLIST a id ID #IMPLIED>]>";
    const std::string text = "<?xml version=\"1.0\"?><!-- before --><?pi before?>" + doctype +
                             "<!-- after --><cmd><a id=\"i\">&e;</a></cmd>";
    Ref<Document> document = load(text);
    const std::string xml = serialized(*document);
    EXPECT_EQ(xml,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<!-- before -->\n<?pi "
              "before?>\n" +
                  doctype + "\n<!-- after -->\n<cmd>\n    <a id=\"i\">x</a>\n</cmd>");
    ParseResult again = parseText(xml);  // validated against the same subset again
    ASSERT_TRUE(again.document);
    EXPECT_EQ(again.error, 0);
    EXPECT_EQ(serialized(*again.document), xml);

    // Input in another encoding: the same, from libxml2's decoded text.
    Ref<Document> latin = load(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!-- c -->"
        "<!DOCTYPE cmd [<!NOTATION z SYSTEM \"z\"><!NOTATION b SYSTEM \"b\"><!ENTITY e \"x\">]>"
        "<cmd/>");
    EXPECT_EQ(body(*latin),
              "<!-- c -->\n<!DOCTYPE cmd [<!NOTATION z SYSTEM \"z\"><!NOTATION b SYSTEM "
              "\"b\"><!ENTITY e \"x\">]>\n<cmd></cmd>");
}

// Where whitespace is content, no indentation is added: inside mixed
// content, under xml:space="preserve" (inherited), and in elements whose DTD
// declares mixed or ANY content. Every save then gives the same text.
TEST(EngineWriter, NoIndentationWhereWhitespaceIsContent) {
    const struct {
        const char* text;
        const char* body;
    } cases[] = {
        {"<cmd><a xml:space=\"preserve\"><b><c/></b></a><d><e/></d></cmd>",
         "<cmd>\n    <a xml:space=\"preserve\"><b><c></c></b></a>\n    <d>\n        "
         "<e></e>\n    </d>\n</cmd>"},
        {"<!DOCTYPE cmd [<!ELEMENT cmd (a)><!ELEMENT a ANY><!ELEMENT b (#PCDATA|c)*>"
         "<!ELEMENT c EMPTY>]><cmd><a><b><c/></b></a></cmd>",
         "<cmd>\n    <a><b><c></c></b></a>\n</cmd>"},
        {"<!DOCTYPE cmd [<!ELEMENT cmd (#PCDATA|a)*><!ELEMENT a EMPTY>]><cmd><a/><a/></cmd>",
         "<cmd><a></a><a></a></cmd>"},
    };
    for (const auto& c : cases) {
        Ref<Document> document = load(c.text);
        ASSERT_TRUE(document) << c.text;
        const std::string first = serialized(*document);
        EXPECT_NE(first.find(c.body), std::string::npos) << first;
        Ref<Document> again = load(first);
        ASSERT_TRUE(again) << first;
        EXPECT_EQ(serialized(*again), first);
    }
}

// For a container only the root's end tag may read as "</cmd>": a CDATA
// section holding it is split there, as around "]]>".
TEST(EngineWriter, CDataSplitInsideTheContainerMarker) {
    Ref<Element> root = elementWithName("cmd");
    Ref<Node> section = newText("a</cmd>b]]>", true);
    ASSERT_TRUE(root->addChild(section.get()));
    Ref<Document> document = documentWithRootElement(root.get());
    EXPECT_EQ(body(*document), "<cmd><![CDATA[a</cmd]]><![CDATA[>b]]]]><![CDATA[>]]></cmd>");
    Ref<Document> again = load(serialized(*document));
    EXPECT_EQ(textOf(*again->rootElement()), "a</cmd>b]]>");
    // Without a guarded name nothing is split but "]]>".
    std::string plain;
    ASSERT_TRUE(XMLDataWithOptions(*document, WriterOptions(), plain));
    EXPECT_NE(plain.find("<![CDATA[a</cmd>b]]]]>"), std::string::npos) << plain;
}

// A document that declares another encoding keeps its declaration; its
// non-ASCII text goes as character references, so the bytes read the same
// under that encoding.
// A bound on the text's length gives up a longer one, and leaves no half text.
TEST(EngineWriter, GivesUpPastTheBound) {
    std::string source = "<cmd>";
    for (int i = 0; i < 2000; ++i) source += "<item>" + std::to_string(i) + "</item>";
    Ref<Document> document = load(source + "</cmd>");
    const std::string whole = serialized(*document);
    ASSERT_GT(whole.size(), 16384u);
    struct Case {
        size_t sizeBound;
        size_t expectedSize;
        bool written;
    };
    for (const Case& c : {Case{0, 0, true}, Case{whole.size() + 64, 0, true}, Case{8192, 0, false},
                          Case{8192, whole.size(), false}, Case{whole.size(), 100, true}}) {
        SCOPED_TRACE(c.sizeBound);
        WriterOptions options = writerOptions();
        options.sizeBound = c.sizeBound;
        options.expectedSize = c.expectedSize;
        std::string out = "stale";
        WriteReport report;
        EXPECT_EQ(XMLDataWithOptions(*document, options, out, &report), c.written);
        EXPECT_EQ(report.failure, c.written ? WriteFailure::None : WriteFailure::TooLong);
        EXPECT_EQ(out, c.written ? whole : std::string());
    }
}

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

// Names, comments, instructions and the DTD cannot use character
// references: they go in the declared encoding when its bytes are 7-bit,
// and otherwise the document is not written at all.
TEST(EngineWriter, NonAsciiMarkupInTheDeclaredEncoding) {
    const std::string jis = "\xE6\x97\xA5\xE6\x9C\xAC";  // two kanji, in UTF-8
    const std::string body =
        "<!-- " + jis + " --><" + jis + " a=\"" + jis + "\">" + jis + "</" + jis + ">";
    Ref<Document> japanese = load(body);
    ASSERT_TRUE(japanese);
    ASSERT_TRUE(japanese->setCharacterEncoding("ISO-2022-JP"));
    std::string xml;
    WriteReport report;
    report.failure = WriteFailure::NoMemory;
    ASSERT_TRUE(XMLDataWithOptions(*japanese, writerOptions(), xml, &report));
    EXPECT_EQ(report.failure, WriteFailure::None);
    EXPECT_TRUE(std::all_of(xml.begin(), xml.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    })) << xml;
    EXPECT_NE(xml.find("a=\"&#x65E5;&#x672C;\""), std::string::npos) << xml;
    Ref<Document> again = load(xml);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again->rootElement()->name(), jis);
    EXPECT_EQ(serialized(*again), xml);

    for (const char* encoding : {"ISO-8859-1", "EUC-JP", "Shift_JIS"}) {
        Ref<Document> other = load(body);
        ASSERT_TRUE(other->setCharacterEncoding(encoding));
        EXPECT_FALSE(XMLDataWithOptions(*other, writerOptions(), xml, &report)) << encoding;
        EXPECT_EQ(report.failure, WriteFailure::Unencodable) << encoding;
    }
    // UTF-16 does not write ASCII as ASCII: even ASCII text would contradict it.
    Ref<Document> wide = load("<cmd>a</cmd>");
    ASSERT_TRUE(wide->setCharacterEncoding("UTF-16"));
    EXPECT_FALSE(XMLDataWithOptions(*wide, writerOptions(), xml, &report));
    EXPECT_EQ(report.failure, WriteFailure::Unencodable);
}

TEST(EngineWriter, NoLineBreakAfterTheRoot) {
    Ref<Document> document = load("<cmd>\n</cmd>\n\n");
    const std::string xml = serialized(*document);
    EXPECT_EQ(xml.substr(xml.size() - 6), "</cmd>");
}

// A tree built by hand may hold what no parser reads back: the writer then
// writes nothing, on each of its ways, and says what it met first.
TEST(EngineWriter, NothingWrittenThatDoesNotReadBack) {
    struct Case {
        const char* label;
        std::function<void(Document&, Element& root)> build;
        Unreadable what;
        unsigned int codePoint;
    };
    const auto text = [](std::string value, bool cdata = false) {
        return [value, cdata](Document&, Element& root) {
            ASSERT_TRUE(root.addChild(newText(value, cdata).get()));
        };
    };
    const auto leaf = [](Kind kind, std::string name, std::string value) {
        return [kind, name, value](Document&, Element& root) {
            ASSERT_TRUE(root.addChild(LeafNode::make(kind, name, value).get()));
        };
    };
    const Case kCases[] = {
        {"control character in text",
         text("a\x02"
              "b"),
         Unreadable::Character, 0x02},
        {"NUL in text", text(std::string("a\0b", 3)), Unreadable::Character, 0x00},
        {"vertical tab in CDATA", text("a\x0B", true), Unreadable::Character, 0x0B},
        {"U+FFFE in text", text("a\xEF\xBF\xBE"), Unreadable::Character, 0xFFFE},
        {"U+FFFF in CDATA", text("\xEF\xBF\xBF", true), Unreadable::Character, 0xFFFF},
        {"surrogate in text", text("\xED\xA0\x80"), Unreadable::NotUtf8, kNotUtf8},
        {"control character in an attribute",
         [](Document&, Element& root) {
             ASSERT_TRUE(root.addAttribute(attributeWithName("k", "v\x1F").get()));
         },
         Unreadable::Character, 0x1F},
        {"control character in a namespace URI",
         [](Document&, Element& root) {
             ASSERT_TRUE(root.addNamespace(namespaceWithName("p", "urn:\x7F\x01").get()));
         },
         Unreadable::Character, 0x01},
        {"escape in a comment", leaf(Kind::Comment, "", "a\x1B"), Unreadable::Character, 0x1B},
        {"double hyphen in a comment", leaf(Kind::Comment, "", "a--b"), Unreadable::Comment, 0},
        {"comment ending with a hyphen", leaf(Kind::Comment, "", "a-"), Unreadable::Comment, 0},
        {"instruction target xml", leaf(Kind::ProcessingInstruction, "XmL", "x"),
         Unreadable::Instruction, 0},
        {"instruction text with its end", leaf(Kind::ProcessingInstruction, "pi", "a?>b"),
         Unreadable::Instruction, 0},
        {"instruction target no name", leaf(Kind::ProcessingInstruction, "1pi", "x"),
         Unreadable::Name, 0},
        {"element name no name",
         [](Document&, Element& root) { ASSERT_TRUE(root.addChild(Element::make("1a").get())); },
         Unreadable::Name, 0},
        {"empty element name",
         [](Document&, Element& root) { ASSERT_TRUE(root.addChild(Element::make("").get())); },
         Unreadable::Name, 0},
        {"attribute name with a blank",
         [](Document&, Element& root) {
             ASSERT_TRUE(root.addAttribute(LeafNode::make(Kind::Attribute, "a b", "v").get()));
         },
         Unreadable::Name, 0},
        {"namespace prefix with a colon",
         [](Document&, Element& root) {
             ASSERT_TRUE(root.addNamespace(LeafNode::make(Kind::Namespace, "a:b", "urn:x").get()));
         },
         Unreadable::Name, 0},
        {"version 2.0",
         [](Document& document, Element&) { ASSERT_TRUE(document.setVersion("2.0")); },
         Unreadable::Version, 0},
        {"encoding that is no name",
         [](Document& document, Element&) { ASSERT_TRUE(document.setCharacterEncoding("utf 8")); },
         Unreadable::Encoding, 0},
        {"encoding nobody knows",
         [](Document& document, Element&) {
             ASSERT_TRUE(document.setCharacterEncoding("x-no-such-encoding"));
         },
         Unreadable::Encoding, 0},
        {"U+FFFE in text of another encoding",
         [](Document& document, Element& root) {
             ASSERT_TRUE(document.setCharacterEncoding("ISO-8859-1"));
             ASSERT_TRUE(root.addChild(newText("\xC3\xA9\xEF\xBF\xBE", false).get()));
         },
         Unreadable::Character, 0xFFFE},
        {"broken UTF-8 in text of another encoding",
         [](Document& document, Element& root) {
             ASSERT_TRUE(document.setCharacterEncoding("ISO-8859-1"));
             ASSERT_TRUE(root.addChild(newText("a\xFF", false).get()));
         },
         Unreadable::NotUtf8, kNotUtf8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        Ref<Document> document = load("<cmd><a>before</a></cmd>");
        c.build(*document, *document->rootElement());
        std::string out = "stale";
        WriteReport report;
        EXPECT_FALSE(XMLDataWithOptions(*document, writerOptions(), out, &report));
        EXPECT_EQ(report.failure, WriteFailure::Unreadable);
        EXPECT_EQ(report.unreadable, c.what);
        EXPECT_EQ(report.codePoint, c.codePoint);
        EXPECT_EQ(out, "");
        WriteReport measured;
        EXPECT_FALSE(measureXMLData(*document, writerOptions(), measured));
        if (measured.failure != WriteFailure::NotMeasurable) {  // another encoding
            EXPECT_EQ(measured.failure, WriteFailure::Unreadable);
            EXPECT_EQ(measured.unreadable, c.what);
            std::vector<unsigned char> buffer(4096);
            for (size_t size : {size_t{0}, size_t{100}, buffer.size()})
                EXPECT_FALSE(writeXMLDataInto(*document, writerOptions(), buffer.data(), size));
        }
    }
}

// What XML does carry is written, at the edges of each range, and reads back.
TEST(EngineWriter, EveryCharacterXmlCarriesIsWritten) {
    const char* const kTexts[] = {
        "tab\t line feed\n carriage return\r",
        "\x20\x7F",                          // U+0020, DEL
        "\xC2\x80\xC2\x9F",                  // C1 controls are characters in XML 1.0
        "\xED\x9F\xBF",                      // U+D7FF
        "\xEE\x80\x80",                      // U+E000
        "\xEF\xBF\xBD",                      // U+FFFD
        "\xEF\xBC\xA1\xED\x95\x9C",          // fullwidth A, a hangul syllable: leads EF and ED
        "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",  // U+10000, U+10FFFF
    };
    for (const char* value : kTexts) {
        for (const bool cdata : {false, true}) {
            for (const char* encoding : {"UTF-8", "ISO-8859-1"}) {
                // CDATA has no character references: beyond ASCII it is no Latin-1 text.
                if (cdata && std::string(encoding) != "UTF-8") continue;
                SCOPED_TRACE(std::string(value) + (cdata ? " CDATA " : " text ") + encoding);
                Ref<Document> document = load("<cmd><a/></cmd>");
                ASSERT_TRUE(document->setCharacterEncoding(encoding));
                Element& a = *document->rootElement()->childAtIndex(0)->asElement();
                ASSERT_TRUE(a.addChild(newText(value, cdata).get()));
                ASSERT_TRUE(a.addAttribute(attributeWithName("k", value).get()));
                std::string out;
                WriteReport report;
                ASSERT_TRUE(XMLDataWithOptions(*document, writerOptions(), out, &report))
                    << static_cast<int>(report.unreadable);
                Ref<Document> again = load(out);
                ASSERT_TRUE(again);
                const Element& read = *again->rootElement()->childAtIndex(0)->asElement();
                std::string expected = value;
                if (cdata) {  // a CDATA section cannot hold a carriage return
                    for (char& c : expected)
                        if (c == '\r') c = '\n';
                }
                EXPECT_EQ(textOf(read), expected);
                EXPECT_EQ(textOf(*read.attributeForName("k")), value);
            }
        }
    }
    // Names beyond ASCII, and a comment with single hyphens.
    Ref<Document> document = load("<cmd/>");
    ASSERT_TRUE(document->rootElement()->addChild(elementWithName("\xC3\xA9l\xC2\xB7t").get()));
    ASSERT_TRUE(
        document->rootElement()->addChild(LeafNode::make(Kind::Comment, "", " a-b - c ").get()));
    const std::string out = serialized(*document);
    Ref<Document> again = load(out);
    ASSERT_TRUE(again);
    EXPECT_EQ(serialized(*again), out);
}

// The writer's inline check of ASCII names decides as the full rule does.
TEST(EngineWriter, InlineNameCheckAgreesWithTheRule) {
    std::vector<std::string> names;
    for (int a = 1; a < 128; ++a) {
        names.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 1; b < 128; ++b)
            names.push_back(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
    for (const std::string& name : names)
        EXPECT_EQ(isXmlName(name), plinth::detail::isXmlName(name.c_str())) << name;
    EXPECT_FALSE(isXmlName(std::string("a\0b", 3)));
    EXPECT_FALSE(isXmlName(""));
    EXPECT_TRUE(isXmlName("\xC3\xA9t\xC3\xA9"));
}

}  // namespace
}  // namespace enginetest
