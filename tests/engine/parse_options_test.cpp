// Loading: what is kept, dropped and substituted, what is never loaded, what
// is validated, and which inputs are refused, all without a word on stderr.
#include <libxml/xmlerror.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>

#include "engine_test_support.h"
#include "scratch_dir.h"

namespace enginetest {
namespace {

// The tests feed text or files to the parser and look at the two parts of a ParseResult, the
// document and the error. These are not exclusive: a document that breaks its DTD comes with both,
// so the tests check each on its own. Where silence matters, a StderrCapture is set up before the
// first parse and read after the last. The final tests also write the tree out and parse it again,
// to see that nothing changes on the way. nested(2) gives <a><a></a></a>; a large depth is used to
// run into the parser's limit.
std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
}

// With CDATA preserved, a section stays a node of its own beside the text t, giving two children.
// Without it, t, c and d become one text node, "tcd".
TEST(EngineParse, CDataStaysCDataUnlessAskedOtherwise) {
    const std::string text = "<cmd><a><![CDATA[<x>&]]></a><b>t<![CDATA[c]]><![CDATA[d]]></b></cmd>";
    Ref<Document> kept = load(text);
    const Element& root = *kept->rootElement();
    ASSERT_EQ(root.childAtIndex(0)->childCount(), 1u);
    EXPECT_TRUE(root.childAtIndex(0)->childAtIndex(0)->isCData());
    EXPECT_EQ(textOf(*root.childAtIndex(0)), "<x>&");
    ASSERT_EQ(root.childAtIndex(1)->childCount(), 2u);  // adjacent sections join
    EXPECT_EQ(textOf(*root.childAtIndex(1)->childAtIndex(1)), "cd");

    // kValidate is passed alone, so the bit that preserves CDATA is missing.
    ParseResult plain = parseText(text, kValidate);
    ASSERT_TRUE(plain.document);
    const Node& b = *plain.document->rootElement()->childAtIndex(1);
    ASSERT_EQ(b.childCount(), 1u);
    EXPECT_FALSE(b.childAtIndex(0)->isCData());
    EXPECT_EQ(textOf(b), "tcd");
}

TEST(EngineParse, WhitespaceBetweenElementsIsDropped) {
    // A case gives the number of direct children of the root, blank text nodes included, and the
    // text of the whole tree. In the mixed case the five are "x ", a, a blank, b and a blank, so
    // its text is x and three blanks.
    struct Case {
        const char* text;
        size_t children;  // of the root
        const char* value;
    };
    const Case cases[] = {
        {"<cmd>\n  <a/>\n  <b/>\n</cmd>", 2, ""},
        {"<cmd>   </cmd>", 1, "   "},            // the only content
        {"<cmd>x <a/> <b/> </cmd>", 5, "x   "},  // mixed content
        {"<cmd> <a/>y</cmd>", 3, " y"},          // the element holds text: they stay
        {"<cmd xml:space=\"preserve\"> <a/> </cmd>", 3, "  "},
        {"<cmd>\r\n<a/>\r\n</cmd>", 1, ""},
        {"<cmd><a> <!--c--> </a></cmd>", 1, ""},
    };
    for (const Case& c : cases) {
        Ref<Document> document = load(c.text);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->rootElement()->childCount(), c.children) << c.text;
        EXPECT_EQ(textOf(*document->rootElement()), c.value) << c.text;
    }
}

TEST(EngineParse, InternalEntitiesAreSubstituted) {
    // The entity m holds markup that itself uses e, so both levels have to be resolved. The &amp;
    // inside e must end up as a plain ampersand and not start another reference.
    Ref<Document> document = load(
        "<!DOCTYPE cmd [<!ENTITY e \"v&amp;w\"><!ENTITY m \"<x>&e;</x>\">]>"
        "<cmd a=\"[&e;]\">&e;|&m;|&m;&#x41;&lt;</cmd>");
    ASSERT_TRUE(document);
    const Element& root = *document->rootElement();
    EXPECT_EQ(textOf(*root.attributeForName("a")), "[v&w]");
    EXPECT_EQ(textOf(root), "v&w|v&w|v&wA<");
    // The five are "v&w|", x, "|", x and "A<". The character references at the end join into a
    // single text node.
    ASSERT_EQ(root.childCount(), 5u);  // every use of the entity brings its element
    EXPECT_EQ(nameOf(*root.childAtIndex(1)), "x");
    EXPECT_EQ(nameOf(*root.childAtIndex(3)), "x");
}

TEST(EngineParse, NamesAsWrittenAndDeclarations) {
    Ref<Document> document = load(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<!DOCTYPE cmd [<!ATTLIST cmd d CDATA \"defaulted\">]>"
        "<cmd xmlns=\"urn:d\" xmlns:p=\"urn:p\" xml:lang=\"en\" p:a=\"1\"><p:x/><q:y "
        "q:z=\"\"/></cmd>");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->version(), "1.0");
    EXPECT_EQ(document->characterEncoding(), "UTF-8");
    EXPECT_TRUE(document->isStandalone());
    const Element& root = *document->rootElement();
    // Declarations are kept in a list apart from the attributes, so xmlns and xmlns:p do not count
    // among the attributes below. The default namespace has an empty name.
    ASSERT_EQ(root.namespaces().size(), 2u);
    EXPECT_EQ(nameOf(*root.namespaces()[0]), "");
    EXPECT_EQ(textOf(*root.namespaces()[1]), "urn:p");
    ASSERT_EQ(root.attributes().size(), 2u);  // values the DTD defaults are not added
    EXPECT_EQ(nameOf(*root.attributes()[0]), "xml:lang");
    EXPECT_EQ(nameOf(*root.attributes()[1]), "p:a");
    EXPECT_EQ(nameOf(*root.childAtIndex(0)), "p:x");
    EXPECT_EQ(nameOf(*root.childAtIndex(1)), "q:y");  // an unbound prefix stays as written
    EXPECT_EQ(nameOf(*root.childAtIndex(1)->asElement()->attributes()[0]), "q:z");

    // Without an XML declaration the encoding is reported as empty, not as the UTF-8 that is
    // assumed for reading.
    Ref<Document> bare = load("<cmd/>");
    EXPECT_EQ(bare->characterEncoding(), "");
    EXPECT_FALSE(bare->isStandalone());
    EXPECT_EQ(bare->dtd(), nullptr);
}

// An internal subset that declares elements is enforced; a document that
// breaks it comes with the validity error beside it.
TEST(EngineParse, InternalSubsetThatDeclaresContentIsEnforced) {
    // Asks for one or more a elements, each with text only, so an empty cmd is as invalid as one
    // that holds b.
    const std::string subset = "<!DOCTYPE cmd [<!ELEMENT cmd (a+)><!ELEMENT a (#PCDATA)>]>";
    struct Case {
        std::string text;
        unsigned long options;
        bool valid;
    };
    // Set up before the first parse, since libxml2's default handlers print validity errors to
    // stderr.
    StderrCapture stderrText;
    // The cases differ in what the DTD says and in the options. Indentation is allowed between the
    // a elements, a root other than the one named is an error, and a DTD that declares no element
    // judges nothing.
    const Case cases[] = {
        {subset + "<cmd><a>x</a><a/></cmd>", kLoadOptions, true},
        {subset + "<cmd>\n  <a>x</a>\n</cmd>", kLoadOptions, true},
        {subset + "<cmd><b/></cmd>", kLoadOptions, false},
        {subset + "<cmd></cmd>", kLoadOptions, false},
        {subset + "<other><a/></other>", kLoadOptions, false},
        {subset + "<cmd><b/></cmd>", kPreserveCDATA, true},  // without the validate bit
        {"<!DOCTYPE cmd [<!ENTITY e \"x\">]><cmd><b>&e;</b></cmd>", kLoadOptions, true},
        {"<!DOCTYPE cmd SYSTEM \"no-such.dtd\"><cmd><b/></cmd>", kLoadOptions, true},
        {"<!DOCTYPE cmd><cmd><b/></cmd>", kLoadOptions, true},
        // Part of the DTD is never loaded: not judged by the half that is.
        {"<!DOCTYPE cmd SYSTEM \"rest.dtd\" [<!ELEMENT cmd (a+)>]><cmd><a/></cmd>", kLoadOptions,
         true},
        {"<!DOCTYPE cmd PUBLIC \"-//x//y\" \"rest.dtd\" [<!ELEMENT cmd (a)>]><cmd><b/></cmd>",
         kLoadOptions, true},
        {"<!DOCTYPE cmd [<!ENTITY % rest SYSTEM \"rest.ent\"> %rest; <!ELEMENT cmd (a+)>]>"
         "<cmd><a/></cmd>",
         kLoadOptions, true},
        // An external parameter entity declared but never referenced leaves the DTD whole.
        {"<!DOCTYPE cmd [<!ENTITY % rest SYSTEM \"rest.ent\"><!ELEMENT cmd (a+)>]><cmd><b/></cmd>",
         kLoadOptions, false},
    };
    for (const Case& c : cases) {
        ParseResult result = parseText(c.text, c.options);
        // Invalid documents must still give a tree. Only the error tells them from valid ones.
        ASSERT_TRUE(result.document) << c.text;
        if (c.valid) {
            EXPECT_EQ(result.error, 0) << c.text;
        } else {
            // The two bounds enclose libxml2's codes for validity errors, so an error of another
            // sort, such as a syntax error, fails the case.
            EXPECT_GE(result.error, XML_DTD_ATTRIBUTE_DEFAULT) << c.text;  // a validity error
            EXPECT_LE(result.error, XML_DTD_DUP_TOKEN) << c.text;
        }
    }
    EXPECT_EQ(stderrText.text(), "");
    // A valid document goes through the same rules for content as others: the indentation is
    // dropped, which leaves two children, and the CDATA section stays one.
    Ref<Document> valid = load(subset + "<cmd>\n  <a>x</a>\n  <a><![CDATA[y]]></a>\n</cmd>");
    ASSERT_TRUE(valid);
    EXPECT_EQ(valid->rootElement()->childCount(), 2u);
    EXPECT_TRUE(valid->rootElement()->childAtIndex(1)->childAtIndex(0)->isCData());
}

TEST(EngineParse, RefusedInputs) {
    StderrCapture stderrText;
    // Each entity holds ten uses of the one before: l1 is 10 times "lol", l9 is 10^9 times, about
    // 3 GB from a short text. The parser has to refuse it and not expand it.
    std::string laughs = "<!DOCTYPE cmd [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><cmd>&l9;</cmd>";
    // Unlike the validity cases, each of these must give one exact code and no document.
    struct Case {
        std::string text;
        long error;
    };
    const Case cases[] = {
        {"", XML_ERR_DOCUMENT_EMPTY},
        {"<cmd>", XML_ERR_TAG_NOT_FINISHED},
        {"<cmd></other>", XML_ERR_TAG_NAME_MISMATCH},
        {"<cmd/><extra/>", XML_ERR_DOCUMENT_END},
        {"<cmd>\xFF</cmd>", XML_ERR_INVALID_CHAR},
        {"<cmd>&undeclared;</cmd>", XML_ERR_UNDECLARED_ENTITY},
        {laughs, XML_ERR_ENTITY_LOOP},
        {nested(300), XML_ERR_INTERNAL_ERROR},  // deeper than libxml2's limit
    };
    for (const Case& c : cases) {
        ParseResult result = parseText(c.text);
        // The message shows only the first 60 bytes, because nested(300) alone is 2100 bytes long.
        EXPECT_FALSE(result.document) << c.text.substr(0, 60);
        EXPECT_EQ(result.error, c.error) << c.text.substr(0, 60);
    }
    // A null pointer counts as empty input even when the length given is not zero.
    EXPECT_EQ(parseDocument(nullptr, 10, kLoadOptions).error, XML_ERR_DOCUMENT_EMPTY);
    EXPECT_EQ(stderrText.text(), "");
}

TEST(EngineParse, ExactlyTheGivenLength) {
    const std::string text = "<cmd>x</cmd><tail/>";
    // The first 12 bytes are exactly <cmd>x</cmd>. The bytes that follow would be a second root,
    // so reading even a little past the length would make this fail, as the parse of the whole
    // text below shows.
    ParseResult front =
        parseDocument(reinterpret_cast<const unsigned char*>(text.data()), 12, kLoadOptions);
    ASSERT_TRUE(front.document);
    EXPECT_EQ(textOf(*front.document), "x");
    EXPECT_FALSE(parseText(text).document);
}

TEST(EngineParse, DeclaredEncodingIsDecoded) {
    Ref<Document> document =
        load("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><cmd a=\"\xE9\">\xE9</cmd>");
    ASSERT_TRUE(document);
    // The byte E9 is one character in ISO-8859-1 and becomes the two bytes C3 A9, since the tree
    // holds UTF-8. The name of the declared encoding is still reported as it was written.
    EXPECT_EQ(textOf(*document->rootElement()), "\xC3\xA9");
    EXPECT_EQ(document->characterEncoding(), "ISO-8859-1");
}

// The whole text is decoded, not only its first line, and text read as it is
// is read to its end: a document several times libxml2's chunk, in
// ISO-8859-1, UTF-16 and UTF-8, gives one tree.
TEST(EngineParse, LongDocumentsAreReadToTheirEnd) {
    std::string body;
    for (int i = 0; i < 200; ++i) body += "<item n=\"" + std::to_string(i) + "\">\xE9t\xE9</item>";
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><cmd>" + body +
                               "<last>\xE9</last></cmd>";
    // The XML declaration is cut off, because it names ISO-8859-1 and would be false for this
    // text.
    std::string utf8 = latin1.substr(latin1.find("<cmd>"));
    // Each E9 becomes two bytes, and the search goes on behind both of them.
    for (size_t at = 0; (at = utf8.find('\xE9', at)) != std::string::npos; at += 2)
        utf8.replace(at, 1, "\xC3\xA9");
    // The two bytes are the byte order mark, which tells the parser the encoding in place of a
    // declaration. Each unit follows with its low byte first, so E9 becomes E9 00.
    std::string utf16 = "\xFF\xFE";  // little-endian: every Latin-1 byte is one unit
    for (char c : latin1.substr(latin1.find("<cmd>"))) {
        utf16 += c;
        utf16 += '\0';
    }
    const Ref<Document> expected = load(utf8);
    ASSERT_TRUE(expected);
    const std::string text = textOf(*expected->rootElement());
    // The end of the last item and the text of <last> meet here, two bytes each. This makes sure
    // the reference tree itself was read to its end before others are compared with it.
    EXPECT_EQ(text.substr(text.size() - 4), "\xC3\xA9\xC3\xA9");
    const std::string* const convertedInputs[] = {&latin1, &utf16};
    for (const std::string* input : convertedInputs) {
        const Ref<Document> document = load(*input);
        ASSERT_TRUE(document);
        // 200 items and the one <last>.
        EXPECT_EQ(document->rootElement()->childCount(), 201u);
        EXPECT_EQ(textOf(*document->rootElement()), text);
    }
    // Removing 8 bytes takes away </cmd> and the t> before it, so the text stops at </las. A
    // parser that quits early without an error would miss this.
    EXPECT_NE(parseText(utf8.substr(0, utf8.size() - 8)).error, 0);  // cut inside the last element
}

// External entities and external DTDs are never opened: a secret file is
// not read, and a FIFO (which would block its reader) or /dev/zero are
// never waited on.
TEST(EngineParse, NothingExternalIsEverLoaded) {
    // Has to outlive the loop, because the FIFO used by the cases lies in this directory.
    const ScratchDir scratch;
    EXPECT_FALSE(scratch.path().empty());
    const std::string& directory = scratch.path();
    const std::string fifo = directory + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The cases reach for a file through a general entity, a parameter entity and the external
    // subset. The last one also declares its element, the condition under which an internal subset
    // is enforced.
    const std::string cases[] = {
        "<!DOCTYPE cmd [<!ENTITY x SYSTEM \"/etc/passwd\">]><cmd>&x;</cmd>",
        "<!DOCTYPE cmd SYSTEM \"" + fifo + "\" [<!ENTITY x SYSTEM \"/etc/passwd\">]><cmd>&x;</cmd>",
        "<!DOCTYPE cmd [<!ENTITY x SYSTEM \"" + fifo + "\">]><cmd>&x;</cmd>",
        "<!DOCTYPE cmd [<!ENTITY % p SYSTEM \"" + fifo + "\"> %p;]><cmd/>",
        "<!DOCTYPE cmd [<!ENTITY % p SYSTEM \"/etc/passwd\"> %p;]><cmd/>",
        "<!DOCTYPE cmd SYSTEM \"" + fifo + "\"><cmd/>",
        "<!DOCTYPE cmd SYSTEM \"/dev/zero\"><cmd/>",
        "<!DOCTYPE cmd PUBLIC \"-//x//y\" \"http://127.0.0.1:9/x.dtd\"><cmd/>",
        "<!DOCTYPE cmd [<!ELEMENT cmd ANY><!ENTITY x SYSTEM \"" + fifo + "\">]><cmd>&x;</cmd>",
    };
    StderrCapture stderrText;
    for (const std::string& text : cases) {
        // Runs in a thread of its own so that a parse that blocks can be noticed. Capturing text
        // by reference is fine, because get() below waits for the thread before the loop moves on.
        auto parse = std::async(std::launch::async, [&text] { return parseText(text); });
        if (parse.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "waited on something external: " << text;
            // Opening the FIFO for writing releases a reader blocked in open(), and closing it at
            // the end of this block gives that reader the end of file. Without it get() would wait
            // for ever.
            std::ofstream unblock(fifo);  // lets the reader go
        }
        ParseResult result = parse.get();
        // Loading without the entity and refusing the text are both accepted. What matters is that
        // a document, if there is one, does not contain "root:", which the usual password file
        // has.
        if (result.document) {
            EXPECT_EQ(textOf(*result.document).find("root:"), std::string::npos) << text;
        }
    }
    EXPECT_EQ(stderrText.text(), "");
}

TEST(EngineParse, Files) {
    const ScratchDir scratch;
    EXPECT_FALSE(scratch.path().empty());
    const std::string& directory = scratch.path();
    const std::string path = directory + "/doc.xml";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the parser opens the file.
    std::ofstream(path) << "<cmd><a>from file</a></cmd>";
    ParseResult result = parseDocumentFile(path.c_str(), kLoadOptions);
    ASSERT_TRUE(result.document);
    EXPECT_EQ(textOf(*result.document), "from file");
    EXPECT_EQ(parseDocumentFile((directory + "/missing.xml").c_str(), kLoadOptions).error,
              XML_IO_LOAD_ERROR);
    // A directory exists but cannot be read as a file, and it gives the same error as a missing
    // path.
    EXPECT_EQ(parseDocumentFile(directory.c_str(), kLoadOptions).error, XML_IO_LOAD_ERROR);
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// Attributes and namespace declarations of every element, in order.
std::string declarationsOf(const Node& node) {
    std::string out;
    if (const Element* element = node.asElement()) {
        out += "<" + element->qualifiedName();
        for (const Node* declaration : element->namespaces())
            out += " ns[" + nameOf(*declaration) + "]=" + textOf(*declaration);
        for (const Node* attribute : element->attributes())
            out += " at[" + nameOf(*attribute) + "]=" + textOf(*attribute);
        out += ">";
    }
    // Nodes that are not elements write nothing themselves but are still descended into, so the
    // function can start at the document.
    for (size_t i = 0; i < node.childCount(); ++i) out += declarationsOf(*node.childAtIndex(i));
    return out;
}

// Defaults from the DTD whose names only look like namespace declarations
// (a prefix that is no name, an empty one) load as a tree whose text loads
// back as the same tree, and writes the same again.
TEST(EngineParse, DefaultedNamesThatLookLikeNamespacesReadBackTheSame) {
    // The names after xmlns: are a lone colon, a name with a colon in it, ordinary prefixes and
    // the reserved xml. One case defaults a real prefix and the default namespace together, and
    // one puts the default on two sibling elements.
    const char* const kCases[] = {
        "<!DOCTYPE d[<!ATTLIST cmd xmlns:: CDATA \"\">]><cmd></cmd>",
        "<!DOCTYPE d[<!ATTLIST cmd xmlns:a:b CDATA \"urn:x\">]><cmd></cmd>",
        "<!DOCTYPE d[<!ATTLIST cmd xmlns:p CDATA \"\">]><cmd></cmd>",
        "<!DOCTYPE d[<!ATTLIST cmd xmlns:p CDATA \"urn:p\" xmlns CDATA \"urn:d\">]><cmd><p:a/></cmd>",
        "<!DOCTYPE d[<!ATTLIST cmd xmlns:xml CDATA \"urn:x\">]><cmd></cmd>",
        "<!DOCTYPE d[<!ATTLIST a xmlns:: CDATA \"v\">]><cmd xmlns:p=\"urn:p\"><a/><a/></cmd>",
    };
    for (const char* text : kCases) {
        SCOPED_TRACE(text);
        const ParseResult first = parseText(text);
        if (!first.document) continue;  // refused outright: nothing to read back
        ASSERT_EQ(first.error, 0);
        // The first tree is written, read back and written again. The first text is not compared
        // with the original, since writing may lay it out differently; from then on the text must
        // not change.
        const std::string written = serialized(*first.document);
        const ParseResult second = parseText(written);
        ASSERT_TRUE(second.document) << written;
        EXPECT_EQ(second.error, 0) << written;
        // Compares the trees as well as the text, so a default that turned from attribute into
        // declaration between the two parses is reported.
        EXPECT_EQ(declarationsOf(*second.document), declarationsOf(*first.document)) << written;
        EXPECT_EQ(serialized(*second.document), written);
    }
}

}  // namespace
}  // namespace enginetest
