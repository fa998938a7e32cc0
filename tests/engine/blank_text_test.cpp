// Blank text: the loader drops indentation only, judged by the whole element
// (a run of blanks written as such goes only where the element holds no
// other text, has other children beside it, is not under xml:space="preserve"
// and is not declared to hold text), and the writer writes nothing that the
// loader would drop. Every route of the load (the streaming build, the
// validating parse, the probe's build) follows the one rule.
#include <string>
#include <vector>

#include "engine/event_parser.h"
#include "engine_test_support.h"

namespace enginetest {
namespace {

// The tree under a node in one line: elements as name(children), text in
// quotes (CDATA marked C), comments as !, instructions as ?.
std::string shape(const Node& node) {
    switch (node.kind()) {
    case Kind::Text: {
        const auto& text = static_cast<const LeafNode&>(node);
        return std::string(text.isCData() ? "C\"" : "\"") + std::string(text.value()) + "\"";
    }
    case Kind::Comment: return "!";
    case Kind::ProcessingInstruction: return "?";
    default: break;
    }
    std::string out = node.asElement() != nullptr ? nameOf(node) : std::string();
    out += "(";
    for (size_t i = 0; i < node.childCount(); ++i) {
        if (i > 0) out += ",";
        out += shape(*node.childAtIndex(i));
    }
    return out + ")";
}

struct Quiet final : EventHandler {
    void didStartElement(EventParser&, const char*) noexcept override {}
    void didEndElement(EventParser&, const char*) noexcept override {}
    void parseErrorOccurred(EventParser&, long) noexcept override {}
    void didEndDocument(EventParser&) noexcept override {}
};

// The probe's document, built along its parse of the bytes and trailing data.
Ref<Document> builtAlong(const std::string& bytes) {
    EventParser parser;
    EXPECT_TRUE(parser.open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(parser.buildDocument(kLoadOptions));
    Quiet quiet;
    parser.parse(quiet);
    unsigned long end = 0;
    return parser.takeDocument(end);
}

struct Case {
    const char* label;
    std::string xml;
    const char* root;  // the root's shape once loaded
};

const std::string kMixedDtd =
    "<!DOCTYPE cmd [<!ELEMENT cmd (#PCDATA|a|b)*><!ELEMENT a (b)*><!ELEMENT b EMPTY>]>";

const Case kCases[] = {
    // between elements: indentation
    {"Indented", "<cmd>\n  <a/>\n  <b/>\n</cmd>", "cmd(a(),b())"},
    {"CarriageReturns", "<cmd>\r\n<a/>\r\n</cmd>", "cmd(a())"},
    {"BesideComments", "<cmd><a> <!--c--> <?p?> </a></cmd>", "cmd(a(!,?))"},
    // the whole element decides, text after the blanks too
    {"InlineMarkup", "<cmd><p><b>a</b> <i>b</i>!</p></cmd>",
     "cmd(p(b(\"a\"),\" \",i(\"b\"),\"!\"))"},
    {"TextAtTheEnd", "<cmd> <a/> <b/> x</cmd>", "cmd(\" \",a(),\" \",b(),\" x\")"},
    {"TextAtTheStart", "<cmd>x <a/> <b/> </cmd>", "cmd(\"x \",a(),\" \",b(),\" \")"},
    {"TextOnlyInside", "<cmd> <a> <b/> </a> x</cmd>", "cmd(\" \",a(b()),\" x\")"},
    {"Cdata", "<cmd> <a/><![CDATA[c]]> </cmd>", "cmd(\" \",a(),C\"c\",\" \")"},
    {"EmptyCdata", "<cmd> <a/><![CDATA[]]></cmd>", "cmd(\" \",a(),C\"\")"},
    // blanks behind the last child start the text that follows them
    {"TextJoinsTrailingBlanks", "<cmd>\n<a/>\n&amp;&lt;x<b/> y</cmd>",
     "cmd(\"\n\",a(),\"\n&<x\",b(),\" y\")"},
    {"CdataAfterTrailingBlanks", "<cmd> <a/>\n<![CDATA[c]]>x</cmd>",
     "cmd(\" \",a(),\"\n\",C\"c\",\"x\")"},
    {"LongRuns",
     "<cmd>" + std::string(700, ' ') + "<a/>" + std::string(400, '\n') + "\xC3\xA9</cmd>",
     nullptr},  // looked at below
    // blanks alone are the element's value
    {"OnlyBlanks", "<cmd><a>   </a><b>\n</b></cmd>", "cmd(a(\"   \"),b(\"\n\"))"},
    // written as a character reference or through an entity: content
    {"CharacterReference", "<cmd><a/>&#32;<c/></cmd>", "cmd(a(),\" \",c())"},
    {"ReferenceBesideIndentation", "<cmd>\n <a/>&#x20;<c/>&#10;</cmd>",
     "cmd(\"\n \",a(),\" \",c(),\"\n\")"},
    {"ReferenceJoinsBlanks", "<cmd>  &#9;<a/>\n</cmd>", "cmd(\"  \t\",a(),\"\n\")"},
    {"EntityBlanks", "<!DOCTYPE cmd [<!ENTITY s \" \">]><cmd><c>&s;<d/>&s;</c></cmd>",
     "cmd(c(\" \",d(),\" \"))"},
    // xml:space
    {"Preserve", "<cmd xml:space=\"preserve\"> <a/> </cmd>", "cmd(\" \",a(),\" \")"},
    {"PreserveAndDefault",
     "<cmd xml:space=\"preserve\"> <a xml:space=\"default\"> <b/> </a> <c> <d/> </c></cmd>",
     "cmd(\" \",a(b()),\" \",c(\" \",d(),\" \"))"},
    {"UnknownSpaceValue", "<cmd xml:space=\"preserve\"><a xml:space=\"other\"> <b/></a></cmd>",
     "cmd(a(\" \",b()))"},
    // declarations: validated, and streamed beside an external subset
    {"DeclaredMixed", kMixedDtd + "<cmd> <a> <b/> </a> </cmd>", "cmd(\" \",a(b()),\" \")"},
    {"DeclaredAnyBesideExternalSubset",
     "<!DOCTYPE a SYSTEM \"none.dtd\" [<!ELEMENT a ANY><!ELEMENT b EMPTY>]><a> <b/> </a>",
     "a(\" \",b(),\" \")"},
    {"DeclaredMixedBesideExternalSubset",
     "<!DOCTYPE cmd SYSTEM \"none.dtd\" [<!ELEMENT cmd (#PCDATA|a)*>]>\n<cmd>\n <a>\n "
     "<b/>\n</a>\n</cmd>",
     "cmd(\"\n \",a(b()),\"\n\")"},
    {"DeclaredElementContent",
     "<!DOCTYPE cmd [<!ELEMENT cmd (a)*><!ELEMENT a EMPTY>]><cmd>\n <a/>\n <a/>\n</cmd>",
     "cmd(a(),a())"},
    {"DeclaredElementContentWithReference",
     "<!DOCTYPE cmd [<!ELEMENT cmd (a)*><!ELEMENT a EMPTY>]><cmd>\n <a/>&#32;<a/>\n</cmd>",
     "cmd(\"\n \",a(),\" \",a(),\"\n\")"},
    // an entity's blanks join written ones in one node, which is content
    {"DeclaredElementContentWithEntityAfter",
     "<!DOCTYPE cmd [<!ELEMENT cmd (a)*><!ELEMENT a (b)*><!ELEMENT b EMPTY><!ENTITY s \" \">]>"
     "<cmd><a>\n <b/>&s;\n</a></cmd>",
     "cmd(a(\"\n \",b(),\" \n\"))"},
    {"DeclaredElementContentWithEntityBefore",
     "<!DOCTYPE cmd [<!ELEMENT cmd (a)*><!ELEMENT a (b)*><!ELEMENT b EMPTY><!ENTITY s \" \">]>"
     "<cmd><a>\n <b/>\n&s;</a></cmd>",
     "cmd(a(\"\n \",b(),\"\n \"))"},
    {"DeclaredEmptyBesideExternalSubset",
     "<!DOCTYPE cmd SYSTEM \"none.dtd\" [<!ELEMENT e EMPTY>]><cmd> <e> <x/> </e> </cmd>",
     "cmd(e(\" \",x(),\" \"))"},
};

std::string caseText(const Case& c) { return c.xml; }

TEST(EngineBlankText, TheLoaderDropsIndentationOnly) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const Ref<Document> document = load(caseText(c));
        ASSERT_TRUE(document);
        if (c.root != nullptr) {
            EXPECT_EQ(shape(*document->rootElement()), c.root);
        }
    }
    // Long runs are handed over in pieces, and text far behind them decides.
    const Ref<Document> runs =
        load("<cmd>" + std::string(700, ' ') + "<a/>" + std::string(400, '\n') + "\xC3\xA9</cmd>");
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->rootElement()->childCount(), 3u);
    EXPECT_EQ(textOf(*runs->rootElement()),
              std::string(700, ' ') + std::string(400, '\n') + "\xC3\xA9");
}

// The validating parse judges its text by the same rule as the streaming
// build: with validation asked for or not, the same tree.
TEST(EngineBlankText, ValidatingAndStreamingAgree) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const ParseResult validated = parseText(caseText(c), kLoadOptions);
        const ParseResult streamed = parseText(caseText(c), kPreserveCDATA);
        ASSERT_TRUE(validated.document);
        ASSERT_TRUE(streamed.document);
        if (validated.error != 0) continue;  // an invalid document stays refused
        EXPECT_EQ(shape(*validated.document), shape(*streamed.document));
    }
}

// Where the probe builds the document along its parse, it is the loader's.
TEST(EngineBlankText, TheProbesBuildAgrees) {
    size_t built = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const Ref<Document> loaded = load(caseText(c));
        const Ref<Document> along = builtAlong(caseText(c) + "\n\x01\x02 data");
        if (!along) continue;  // left to the loader (a DTD it validates against)
        ++built;
        EXPECT_EQ(shape(*along), shape(*loaded));
    }
    EXPECT_GT(built, 15u);
}

// What the writer writes loads back as the same tree, and writes the same again.
TEST(EngineBlankText, WrittenTextReadsBackTheSame) {
    for (const unsigned long options : {kSerializeOptions, 0ul}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.label) + (options != 0 ? " pretty" : " plain"));
            const Ref<Document> first = load(caseText(c));
            ASSERT_TRUE(first);
            const std::string written = serialized(*first, options);
            const Ref<Document> second = load(written);
            ASSERT_TRUE(second) << written;
            EXPECT_EQ(shape(*second), shape(*first)) << written;
            EXPECT_EQ(serialized(*second, options), written);
        }
    }
}

TEST(EngineBlankText, BlanksTheLoaderWouldDropAreWrittenAsAReference) {
    struct Written {
        const char* xml;
        const char* expected;  // in the body
    };
    const Written cases[] = {
        {"<!DOCTYPE a [<!ENTITY s \" \">]><a><c>&s;<d/>&s;</c></a>", "<c>&#32;<d></d> </c>"},
        {"<cmd><a/>&#10;  <b/></cmd>", "<cmd><a></a>&#10;  <b></b></cmd>"},
        {"<cmd><a/>&#9;</cmd>", "<cmd><a></a>&#9;</cmd>"},
        // no need where the loader keeps them anyway
        {"<cmd><p><b>a</b> <i>b</i>!</p></cmd>", "<p><b>a</b> <i>b</i>!</p>"},
        {"<cmd xml:space=\"preserve\"> <a/> </cmd>", "<cmd xml:space=\"preserve\"> <a></a> </cmd>"},
        {"<cmd><a> </a></cmd>", "<a> </a>"},
    };
    for (const Written& c : cases) {
        const Ref<Document> document = load(c.xml);
        ASSERT_TRUE(document);
        EXPECT_NE(body(*document).find(c.expected), std::string::npos) << body(*document);
    }
}

// Trees made by edits, not by a parse: blank text beside elements, under
// xml:space="default" inside "preserve", and deep in a declared mixed element.
TEST(EngineBlankText, EditedBlanksReadBackTheSame) {
    const char* const kStarts[] = {
        "<cmd><a/><b/></cmd>",
        "<cmd xml:space=\"preserve\"><x xml:space=\"default\"><a/><b/></x></cmd>",
        "<!DOCTYPE cmd SYSTEM \"x.dtd\" [<!ELEMENT cmd ANY>]><cmd><x><a/><b/></x></cmd>",
    };
    for (const char* start : kStarts) {
        for (const char* blank : {" ", "\n    ", "\t", "\r\n"}) {
            SCOPED_TRACE(std::string(start) + " with [" + blank + "]");
            Ref<Document> document = load(start);
            ASSERT_TRUE(document);
            Node* parent = document->rootElement();
            if (nameOf(*parent->childAtIndex(0)) == "x") parent = parent->childAtIndex(0);
            Ref<Node> text = newText(blank, false);
            ASSERT_TRUE(parent->asParent()->insertChild(text.get(), 1));
            const std::string written = serialized(*document);
            const Ref<Document> again = load(written);
            ASSERT_TRUE(again) << written;
            EXPECT_EQ(shape(*again), shape(*document)) << written;
        }
    }
}

// Indentation the writer adds stays exactly as it was for element-only
// content, and none goes inside an element declared EMPTY.
TEST(EngineBlankText, IndentationOfElementOnlyContentAsBefore) {
    const Ref<Document> document = load("<cmd><a><b x=\"1\"/><c>t</c></a><d/></cmd>");
    ASSERT_TRUE(document);
    EXPECT_EQ(body(*document),
              "<cmd>\n    <a>\n        <b x=\"1\"></b>\n        <c>t</c>\n    </a>\n    "
              "<d></d>\n</cmd>");
    const Ref<Document> declared =
        load("<!DOCTYPE cmd SYSTEM \"x.dtd\" [<!ELEMENT e EMPTY>]><cmd><e><x/></e></cmd>");
    ASSERT_TRUE(declared);
    EXPECT_NE(body(*declared).find("<e><x></x></e>"), std::string::npos) << body(*declared);
}

}  // namespace
}  // namespace enginetest
