// The document the event parser builds along its parse of a container must be
// the one the loader makes of the container's XML part, node for node; where
// the two parses could differ it builds none and the loader parses again.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_support.h"
#include "zv_engine/event_parser.h"

namespace {

using namespace enginetest;

struct Quiet final : EventHandler {
    void didStartElement(EventParser&, const char*) noexcept override {}
    void didEndElement(EventParser&, const char*) noexcept override {}
    void parseErrorOccurred(EventParser&, long) noexcept override {}
    void didEndDocument(EventParser&) noexcept override {}
};

// Every node with its kind, name, value and flags, in document order.
std::string dump(const Node& node, int depth = 0) {
    std::string out(static_cast<size_t>(depth) * 2, ' ');
    out +=
        std::to_string(kindNumber(&node)) + (node.isCData() ? "c" : "") + " [" + nameOf(node) + "]";
    if (const LeafNode* leaf = node.asLeaf()) out += " =[" + leaf->value() + "]";
    out += '\n';
    if (const Element* element = node.asElement()) {
        for (const Node* declaration : element->namespaces()) out += dump(*declaration, depth + 1);
        for (const Node* attribute : element->attributes()) out += dump(*attribute, depth + 1);
    }
    for (size_t i = 0; i < node.childCount(); ++i) out += dump(*node.childAtIndex(i), depth + 1);
    return out;
}

std::string declarationOf(const Document& document) {
    return document.version() + "|" + document.characterEncoding() + "|" +
           (document.isStandalone() ? "yes" : "no");
}

// Built along a parse of the XML followed by trailing bytes; end is set to
// the bytes up to the first top-level element's end.
Ref<Document> buildAlong(const std::string& bytes, unsigned long& end) {
    EventParser parser;
    EXPECT_TRUE(parser.open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(parser.buildDocument(kLoadOptions));
    Quiet quiet;
    parser.parse(quiet);
    return parser.takeDocument(end);
}

const std::string kTrailers[] = {"", "\n\x01\x02\xff data </cmd> more", "<second/>",
                                 std::string("\0tail", 5), "<!-- c --><?pi x?>"};

struct Case {
    const char* label;
    const char* xml;
};

const Case kSameTree[] = {
    {"Minimal", "<cmd></cmd>"},
    {"Declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<cmd a=\"1\"><b>t</b></cmd>"},
    {"DeclaredUpperCase",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><cmd><x/></cmd>"},
    {"NoEncoding", "<?xml version=\"1.0\"?><cmd><x/></cmd>"},
    {"ByteOrderMark", "\xEF\xBB\xBF<cmd><x>1</x></cmd>"},
    {"Pretty", "<cmd>\n    <item id=\"1\">\n        <name>a</name>\n    </item>\n    <e/>\n</cmd>"},
    {"BlankOnlyContent", "<cmd><a>   </a><b>\n</b><c> <d/> </c></cmd>"},
    {"MixedBlanks", "<cmd><p>x <b>y</b> <i>z</i> </p><q> <b>y</b>w</q></cmd>"},
    {"SpacePreserve",
     "<cmd xml:space=\"preserve\"> <a> </a> <b xml:space=\"default\"> <c/> </b></cmd>"},
    {"CarriageReturns", "<cmd>\r\n  <a>x\r\ny</a>\r\n  <b>&#13;</b>\r</cmd>"},
    {"CommentsAndInstructions",
     "<!-- before --><?style x?>\n<cmd><!-- in --><?pi data?><a><!--x--></a></cmd>"},
    {"Cdata", "<cmd><a><![CDATA[<raw> & ]]]]><![CDATA[>]]></a><b>t<![CDATA[c]]>t</b></cmd>"},
    {"References", "<cmd a=\"&lt;&#x41;&#9;\">&gt; &amp; &quot;&apos; &#169; &#x1F600;</cmd>"},
    {"AttributeNormalisation", "<cmd a=\"x\ty\nz\" b=' q '/>"},
    {"Namespaces",
     "<p:cmd xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:a p:x=\"1\"><b xmlns=\"\">t</b></p:a></p:cmd>"},
    {"NonAscii", "<cmd n=\"\xE6\x97\xA5\">\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</cmd>"},
    {"LongText", nullptr},  // filled below: text past libxml2's chunk size
    {"Deep", nullptr},
};

std::string caseText(const Case& c) {
    if (c.xml != nullptr) return c.xml;
    if (std::string(c.label) == "LongText")
        return "<cmd><a>" + std::string(5000, 'x') + " " + std::string(3000, ' ') + "y</a>" +
               std::string(700, ' ') + "<b/></cmd>";
    std::string deep = "<cmd>";
    for (int i = 0; i < 200; ++i) deep += "<d>";
    deep += "x";
    for (int i = 0; i < 200; ++i) deep += "</d>";
    return deep + "</cmd>";
}

TEST(ProbeBuild, MakesTheLoadersTreeOfTheBytesUpToTheRootsEnd) {
    for (const Case& c : kSameTree) {
        const std::string xml = caseText(c);
        const Ref<Document> loaded = load(xml);
        ASSERT_TRUE(loaded) << c.label;
        for (const std::string& trailer : kTrailers) {
            SCOPED_TRACE(std::string(c.label) + " + " + std::to_string(trailer.size()) + " bytes");
            unsigned long end = 0;
            const Ref<Document> built = buildAlong(xml + trailer, end);
            ASSERT_TRUE(built);
            EXPECT_EQ(end, xml.size());
            EXPECT_EQ(dump(*built), dump(*loaded));
            EXPECT_EQ(declarationOf(*built), declarationOf(*loaded));
            EXPECT_EQ(serialized(*built), serialized(*loaded));
        }
    }
}

TEST(ProbeBuild, BuildsNothingWhereTheLoaderMustJudgeTheTextItself) {
    const char* const kCases[] = {
        // a document type declaration: entities, defaults and validation are the loader's
        "<!DOCTYPE cmd [<!ENTITY e \"x\">]><cmd>&e;</cmd>",
        "<!DOCTYPE cmd [<!ELEMENT cmd EMPTY>]><cmd></cmd>",
        "<!DOCTYPE cmd SYSTEM \"cmd.dtd\"><cmd></cmd>",
        "<!DOCTYPE cmd><cmd></cmd>",
        // bytes the parser converts: offsets are no longer the buffer's
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><cmd>\xE9</cmd>",
        "\xFF\xFE<\0c\0m\0d\0/\0>\0",
        // no clean end of the root
        "<cmd><a></cmd>",
        "<cmd><a>",
        "<cmd a=\"1\" a=\"2\"></cmd>",
        "<cmd>&undeclared;</cmd>",
        "not xml",
        // an "&" in an attribute value or namespace URI, which this parse keeps as "&#38;"
        "<cmd><a b=\"x &amp; y\"/></cmd>",
        "<cmd b=\"&#38;\"></cmd>",
        "<cmd xmlns:p=\"urn:a&amp;b\"></cmd>",
    };
    for (const char* text : kCases) {
        SCOPED_TRACE(text);
        unsigned long end = 7;
        EXPECT_FALSE(buildAlong(text, end));
        EXPECT_EQ(end, 0u);
    }
}

TEST(ProbeBuild, TakesTheDocumentOnceAndOnlyWhenAsked) {
    const std::string bytes = "<cmd><a/></cmd>trailing";
    EventParser parser;
    ASSERT_TRUE(parser.open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(parser.buildDocument(kLoadOptions));
    EXPECT_FALSE(parser.buildDocument(kLoadOptions));  // one build per parse
    Quiet quiet;
    parser.parse(quiet);
    unsigned long end = 0;
    EXPECT_TRUE(parser.takeDocument(end));
    EXPECT_EQ(end, 15u);
    EXPECT_FALSE(parser.takeDocument(end));

    EventParser unopened;
    EXPECT_FALSE(unopened.buildDocument(kLoadOptions));
    EXPECT_FALSE(unopened.takeDocument(end));
}

}  // namespace
