// The document the event parser builds along its parse of a container must be
// the one the loader makes of the container's XML part, node for node; where
// the two parses could differ it builds none and the loader parses again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "engine/event_parser.h"
#include "xml_setup/entity_budget.h"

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
    if (const LeafNode* leaf = node.asLeaf()) out += " =[" + std::string(leaf->value()) + "]";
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
    // document type declarations the loader streams rather than validates
    {"EntityOnce", "<!DOCTYPE cmd [<!ENTITY e \"x\">]><cmd>&e;</cmd>"},
    {"EmptyDoctype", "<!DOCTYPE cmd><cmd></cmd>"},
    {"ExternalSubset", "<!DOCTYPE cmd SYSTEM \"cmd.dtd\"><cmd></cmd>"},
    {"EntityText",
     "<!DOCTYPE cmd [<!ENTITY co \"Zorvik &amp; Co &#169;\">]>\n"
     "<cmd><p>by &co; and &co;</p><q>&co;</q>&co;<r>&co;&co;</r></cmd>"},
    {"EntityBlanks",
     "<!DOCTYPE cmd [<!ENTITY sp \"  \"><!ENTITY nl \"&#10;\">]>"
     "<cmd>&sp;<a/>&sp;<b>&sp;</b>&nl;<c>x&sp;</c>&sp;&nl;<d/>&sp;</cmd>"},
    {"EntityEmpty", "<!DOCTYPE cmd [<!ENTITY z \"\">]><cmd><a>&z;</a>&z;<b/>&z;t&z;</cmd>"},
    {"EntityWithMarkup",
     "<!DOCTYPE cmd [<!ENTITY m \"<b k='1'>x</b> tail<!--c--><?p d?>\">]>"
     "<cmd><a>&m;</a>&m;<c>t &m; t</c></cmd>"},
    {"EntityWithCdata", "<!DOCTYPE cmd [<!ENTITY c \"<![CDATA[<raw>]]>\">]><cmd>&c;x&c;</cmd>"},
    {"EntityUsedAfterDeclarationOrder",
     "<!DOCTYPE cmd [<!ENTITY b \"B\"><!ENTITY a \"A\">]><cmd>&a;&b;&a;<x>&b;</x></cmd>"},
    {"AttributeDefaults",
     "<!DOCTYPE cmd [<!ATTLIST cmd v CDATA \"1\" w CDATA #IMPLIED>"
     "<!ATTLIST a t NMTOKENS #IMPLIED u CDATA \"d\">]><cmd><a t=\"  x   y \" u=\"given\"/><a/></cmd>"},
    {"DefaultedNamespace",
     "<!DOCTYPE cmd [<!ATTLIST cmd xmlns CDATA \"urn:d\" xmlns:p CDATA \"urn:p\">]>"
     "<cmd><p:a/></cmd>"},
    {"ParameterEntities",
     "<!DOCTYPE cmd [<!ENTITY % pe \"<!ENTITY e 'from pe'>\"> %pe;"
     "<!ENTITY % d \"<!ATTLIST cmd v CDATA 'x'><!ENTITY f 'second'>\"> %d;]>"
     "<cmd>&e; &f;</cmd>"},
    {"UnreadParameterEntity",
     "<!DOCTYPE cmd [<!ENTITY % ext SYSTEM \"x.ent\"> %ext; <!ELEMENT cmd (a)*>"
     "<!ELEMENT a (#PCDATA)>]><cmd>\n  <a> x </a>\n  <a>  </a>\n</cmd>"},
    {"ElementsWithExternalSubset",
     "<!DOCTYPE cmd SYSTEM \"cmd.dtd\" [<!ELEMENT cmd (a|m)*><!ELEMENT a (#PCDATA)>"
     "<!ELEMENT m (#PCDATA|a)*><!ENTITY e \"v\">]>\n"
     "<cmd>\n  <a> &e; </a>\n  <m> <a>x</a> </m>\n  <a>  </a>\n</cmd>"},
    {"DeclarationAmongComments",
     "<!-- <!DOCTYPE x> --><?p?>\n<!DOCTYPE cmd [<!-- in --><?pi x?><!ENTITY e \"v\">]>\n"
     "<!-- after --><?q?><cmd>&e;</cmd>"},
    {"StandaloneWithDtd",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
     "<!DOCTYPE cmd [<!ENTITY e \"v\">]><cmd>&e;</cmd>"},
    {"SpacePreservedEntity",
     "<!DOCTYPE cmd [<!ENTITY sp \"   \">]><cmd xml:space=\"preserve\">&sp;<a/>&sp;</cmd>"},
    {"ManyReferences", nullptr},
};

std::string caseText(const Case& c) {
    if (c.xml != nullptr) return c.xml;
    if (std::string(c.label) == "LongText")
        return "<cmd><a>" + std::string(5000, 'x') + " " + std::string(3000, ' ') + "y</a>" +
               std::string(700, ' ') + "<b/></cmd>";
    if (std::string(c.label) == "ManyReferences") {
        // A long entity, used far more often than libxml2's input chunks.
        std::string many = "<!DOCTYPE cmd [<!ENTITY long \"" + std::string(3000, 'l') +
                           " &amp; \"><!ENTITY s \"s\">]><cmd>";
        for (int i = 0; i < 300; ++i) many += "<i n=\"" + std::to_string(i) + "\">&long;&s;</i>\n";
        return many + "</cmd>";
    }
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
        // a DTD the loader validates against
        "<!DOCTYPE cmd [<!ELEMENT cmd EMPTY>]><cmd></cmd>",
        "<!DOCTYPE cmd [<!ELEMENT cmd (a)*><!ELEMENT a (#PCDATA)>]><cmd> <a>x</a> </cmd>",
        // entities this parse does not count or expand as the loader does
        "<!DOCTYPE cmd [<!ENTITY e \"v\">]><cmd a=\"&e;\">&e;</cmd>",
        "<!DOCTYPE cmd [<!ENTITY a \"x\"><!ENTITY b \"&a;&a;\">]><cmd>&b;</cmd>",
        "<!DOCTYPE cmd [<!ENTITY a \"x\"><!ENTITY b \"&a;\">]><cmd>&a;</cmd>",
        // an entity of a DTD that is never read, which the loader refuses
        "<!DOCTYPE cmd SYSTEM \"cmd.dtd\"><cmd>&fromDtd;</cmd>",
        // a malformed entity value, an unparsed entity, a parameter entity
        // inside an entity value of the internal subset
        "<!DOCTYPE cmd [<!ENTITY e \"<a>\">]><cmd>&e;</cmd>",
        "<!DOCTYPE cmd [<!ENTITY e \"a</cmd>\">]><cmd>&e;</cmd>",
        "<!DOCTYPE cmd [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"u\" NDATA n>]>"
        "<cmd>&u;</cmd>",
        "<!DOCTYPE cmd [<!ENTITY % v \"value\"><!ENTITY f \"%v; here\">]><cmd>&f;</cmd>",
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

// The loader reads the XML part alone and bounds the text its entities expand
// to by that part's length; trailing data raises the probe's own bound, never
// the loader's.
TEST(ProbeBuild, TheXmlPartsEntityBoundDecides) {
    const std::string entity(200 * 1024, 'a');
    std::string xml = "<!DOCTYPE cmd [<!ENTITY big \"" + entity + "\">]><cmd>";
    for (int i = 0; i < 20; ++i) xml += "&big;";
    xml += "</cmd>";
    ASSERT_GT(20 * entity.size(), EntityBudget::limitFor(xml.size()));
    EXPECT_EQ(parseText(xml).error, kEntityLimitExceeded);
    const std::string trailer(2 * 1024 * 1024, 'd');
    ASSERT_LT(20 * entity.size(), EntityBudget::limitFor(xml.size() + trailer.size()));
    unsigned long end = 7;
    EXPECT_FALSE(buildAlong(xml + trailer, end));
    EXPECT_EQ(end, 0u);

    // Within the bound, the same text builds.
    std::string within = "<!DOCTYPE cmd [<!ENTITY big \"" + entity + "\">]><cmd>";
    for (int i = 0; i < 4; ++i) within += "&big;";
    within += "</cmd>";
    const Ref<Document> loaded = load(within);
    ASSERT_TRUE(loaded);
    const Ref<Document> built = buildAlong(within + trailer, end);
    ASSERT_TRUE(built);
    EXPECT_EQ(end, within.size());
    EXPECT_EQ(serialized(*built), serialized(*loaded));
}

// What the probe's handler receives, with the position at each end.
struct Recorder final : EventHandler {
    std::vector<std::string> events;
    void didStartElement(EventParser&, const char* name) noexcept override {
        events.push_back(std::string("<") + name);
    }
    void didEndElement(EventParser& parser, const char* name) noexcept override {
        events.push_back(std::string("/") + name + " " + std::to_string(parser.lineNumber()) +
                         ":" + std::to_string(parser.columnNumber()));
    }
    void parseErrorOccurred(EventParser&, long code) noexcept override {
        events.push_back("error " + std::to_string(code));
    }
    void didEndDocument(EventParser& parser) noexcept override {
        events.push_back("end " + std::to_string(parser.parserError()));
    }
};

std::vector<std::string> eventsOf(const std::string& bytes, bool building) {
    EventParser parser;
    EXPECT_TRUE(parser.open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    if (building) {
        EXPECT_TRUE(parser.buildDocument(kLoadOptions));
    }
    Recorder recorder;
    parser.parse(recorder);
    return recorder.events;
}

// Building along, and replaying an entity's text instead of parsing it again,
// change nothing the probe reports.
TEST(ProbeBuild, TheHandlerGetsTheSameEventsWhetherOrNotTheDocumentIsBuilt) {
    std::vector<std::string> texts;
    for (const Case& c : kSameTree) texts.push_back(caseText(c));
    texts.push_back("<!DOCTYPE cmd [<!ENTITY e \"v\">]><cmd a=\"&e;\">&e;&e;</cmd>");
    texts.push_back("<!DOCTYPE cmd [<!ENTITY a \"x\"><!ENTITY b \"&a;<n/>&a;\">]><cmd>&b;&b;</cmd>");
    texts.push_back("<!DOCTYPE cmd SYSTEM \"cmd.dtd\"><cmd>&fromDtd;&fromDtd;</cmd>");
    texts.push_back("<!DOCTYPE cmd [<!ENTITY e \"<a>\">]><cmd>&e;&e;</cmd>");
    texts.push_back("<!DOCTYPE cmd [<!ENTITY e \"x\">]><cmd>&e;<a>&undeclared;</a>&e;</cmd>");
    texts.push_back("<!DOCTYPE cmd [<!ENTITY e \"<p:a/>\">]><cmd>&e;&e;</cmd>");
    texts.push_back("<!DOCTYPE cmd [<!ENTITY e \"x\">]><cmd>&e;</cmd><cmd>&e;</cmd>");
    // builds that end early, while entities go on being referenced
    texts.push_back("<!DOCTYPE cmd [<!ELEMENT cmd ANY><!ELEMENT b ANY><!ENTITY e \"v\">"
                    "<!ENTITY m \"<b>x</b>\">]><cmd>&e;&m;&e;<b>&m;&e;</b>&m;</cmd>");
    texts.push_back("<!DOCTYPE cmd [<!ENTITY e \"v\"><!ENTITY m \"<b>&amp;</b>\">]>"
                    "<cmd a=\"&e;\">&e;&m;&e;<b>&m;</b>&e;</cmd>");
    for (const std::string& text : texts) {
        for (const std::string& trailer : kTrailers) {
            SCOPED_TRACE(text + " + " + std::to_string(trailer.size()) + " bytes");
            EXPECT_EQ(eventsOf(text + trailer, true), eventsOf(text + trailer, false));
        }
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
