// The writer's write-time options against the writer that came before them:
// the document wrapper used to write ` standalone="no"` and cut it out of
// the declaration again. On the fuzz seeds and on generated documents
// (declarations with and without a standalone flag, the flag's bytes in
// values, text, CDATA, comments and PIs, nested "cmd", a DTD), loaded,
// edited or created, both give the same bytes.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "previous_xml_writer.h"
#include "zorvik/zorvik_domDoc.hpp"
#include "engine/node.h"
#include "engine/xml_writer.h"

namespace {

using zorvik::engine::Document;
using zorvik::engine::Element;
using zorvik::engine::Node;
using zorvik::engine::Ref;

std::string xmlText(CZorvik_DomDoc& document) {
    unsigned long length = 0;
    unsigned int code = 9;
    EXPECT_TRUE(document.GetXMLTextDataDoc(nullptr, &length, 0, &code));
    std::vector<char> buffer(length + 1);
    EXPECT_TRUE(document.GetXMLTextDataDoc(buffer.data(), &length, length + 1, &code));
    EXPECT_EQ(code, 0u);
    return std::string(buffer.data(), length);
}

std::string containerBytes(CZorvik_DomDoc& document) {
    unsigned int code = 9;
    const unsigned long size = document.GetXMLandAppDataBinDoc(nullptr, 0, &code);
    std::vector<unsigned char> buffer(size);
    EXPECT_EQ(document.GetXMLandAppDataBinDoc(buffer.data(), size, &code), size);
    EXPECT_EQ(code, 0u);
    return std::string(buffer.begin(), buffer.end());
}

std::string previousBytes(const Document& document) {
    std::string out;
    EXPECT_TRUE(previous::adapterBytes(document, out));
    return out;
}

// Since the previous writer, a CDATA section is split inside "</cmd>" as
// well, so that only the root's end tag reads as a container's end.
std::string withSectionsSplitAtTheMarker(const std::string& text) {
    std::string out;
    size_t at = 0;
    for (size_t open = text.find("<![CDATA["); open != std::string::npos;
         open = text.find("<![CDATA[", at)) {
        const size_t close = text.find("]]>", open);
        if (close == std::string::npos) break;
        out.append(text, at, open - at);
        std::string section = text.substr(open, close - open);
        for (size_t marker = section.find("</cmd>"); marker != std::string::npos;
             marker = section.find("</cmd>", marker + 1))
            section.replace(marker, 6, "</cmd]]><![CDATA[>");
        out += section;
        at = close;
    }
    return out + text.substr(at);
}

// A container is cut behind its first "</cmd>": the previous writer's bytes
// travelled only when that was the root's end at the very end.
bool travelsAsContainer(const std::string& text) {
    const size_t marker = text.find("</cmd>");
    return marker != std::string::npos && marker + 6 == text.size();
}

size_t markerCount(const std::string& text) {
    size_t count = 0;
    for (size_t at = text.find("</cmd>"); at != std::string::npos; at = text.find("</cmd>", at + 1))
        ++count;
    return count;
}

// The options of the platform's bits, with the declaration's standalone
// flag as given and `guarded` as the guarded name.
zorvik::engine::WriterOptions optionsOf(unsigned long bits,
                                        zorvik::engine::StandaloneDeclaration standalone,
                                        std::string_view guarded) {
    zorvik::engine::WriterOptions options = zorvik::engine::WriterOptions::fromPlatformBits(bits);
    options.standalone = standalone;
    options.guardedName = guarded;
    return options;
}

// The measure and the write into a buffer of its size agree with the text
// the writer makes, with "cmd" guarded and with nothing guarded.
void expectSameMeasure(const Document& tree, unsigned long bits, const std::string& what) {
    for (std::string_view guarded : {std::string_view("cmd"), std::string_view()}) {
        const zorvik::engine::WriterOptions options =
            optionsOf(bits, zorvik::engine::StandaloneDeclaration::Omitted, guarded);
        std::string text;
        ASSERT_TRUE(zorvik::engine::XMLDataWithOptions(tree, options, text));
        zorvik::engine::WriteReport report;
        if (!zorvik::engine::measureXMLData(tree, options, report)) {
            EXPECT_EQ(report.failure, zorvik::engine::WriteFailure::NotMeasurable) << what;
            EXPECT_NE(tree.characterEncoding(), "UTF-8") << what;
            continue;
        }
        const zorvik::engine::TextMeasure& measure = report.measure;
        const bool endsWithMarker =
            !guarded.empty() && text.size() >= 6 && text.compare(text.size() - 6, 6, "</cmd>") == 0;
        EXPECT_EQ(measure.size, text.size()) << what;
        EXPECT_EQ(measure.endsWithGuardedEndTag, endsWithMarker) << what;
        EXPECT_EQ(measure.guardedEndTagInside,
                  !guarded.empty() && markerCount(text) > (endsWithMarker ? 1u : 0u))
            << what << " options " << bits;
        std::vector<unsigned char> buffer(measure.size + 1, 0xEE);
        ASSERT_TRUE(zorvik::engine::writeXMLDataInto(tree, options, buffer.data(), measure.size))
            << what;
        EXPECT_EQ(std::string(buffer.begin(), buffer.end() - 1), text) << what;
        EXPECT_EQ(buffer.back(), 0xEE) << what;  // nothing past the measured size
        EXPECT_FALSE(
            zorvik::engine::writeXMLDataInto(tree, options, buffer.data(), measure.size - 1))
            << what;
    }
}

// Every way the wrapper writes, and the engine's default choices under
// every option set, give what the previous writer gave; a container that
// would not read back as written is now refused (code 1) instead.
// Elements whose DTD declares ANY or mixed content are no longer indented:
// for them the previous writer's unindented bytes are the ones to match.
void expectSameBytes(CZorvik_DomDoc& document, const std::string& what) {
    const Document& tree = *document.m_pXMLdata;
    const bool declaredText = tree.rootElement() != nullptr &&
                              tree.declaresTextContent(tree.rootElement()->qualifiedName());
    const unsigned long unindented = declaredText ? ~0x20000ul : ~0ul;
    std::string previous = previousBytes(tree);
    if (declaredText) {
        ASSERT_TRUE(previous::writerBytes(tree, 0x40000, previous));
        const size_t flag = previous.find(" standalone=\"no\"");
        if (flag != std::string::npos && flag < previous.find("?>")) previous.erase(flag, 16);
    }
    const std::string expected = withSectionsSplitAtTheMarker(previous);
    EXPECT_EQ(xmlText(document), expected) << what;
    ASSERT_TRUE(document.SetAppDataDoc(reinterpret_cast<const unsigned char*>("\0D</cmd>"), 8));
    // Asked for its size first, and filled straight into a larger buffer.
    std::vector<unsigned char> direct(expected.size() + 16, 0xEE);
    unsigned int code = 9;
    const unsigned long written =
        document.GetXMLandAppDataBinDoc(direct.data(), direct.size(), &code);
    if (travelsAsContainer(expected)) {
        EXPECT_EQ(containerBytes(document), expected + std::string("\0D</cmd>", 8)) << what;
        EXPECT_EQ(code, 0u) << what;
        EXPECT_EQ(std::string(direct.begin(), direct.begin() + written),
                  expected + std::string("\0D</cmd>", 8))
            << what;
    } else {
        EXPECT_EQ(written, 0u) << what;
        EXPECT_EQ(code, 1u) << what;
        EXPECT_EQ(direct, std::vector<unsigned char>(expected.size() + 16, 0xEE)) << what;
        code = 9;
        EXPECT_EQ(document.GetXMLandAppDataBinDoc(nullptr, 0, &code), 0u) << what;
        EXPECT_EQ(code, 1u) << what;
    }
    for (unsigned long options : {0x0ul, 0x20000ul, 0x40000ul, 0x60000ul}) {
        std::string before;
        std::string now;
        ASSERT_TRUE(previous::writerBytes(*document.m_pXMLdata, options & unindented, before));
        ASSERT_TRUE(zorvik::engine::XMLDataWithOptions(
            *document.m_pXMLdata,
            optionsOf(options, zorvik::engine::StandaloneDeclaration::AsDocument, "cmd"), now));
        EXPECT_EQ(now, withSectionsSplitAtTheMarker(before)) << what << " options " << options;
        expectSameMeasure(*document.m_pXMLdata, options, what);
    }
}

std::unique_ptr<CZorvik_DomDoc> load(const std::string& text) {
    auto document = std::make_unique<CZorvik_DomDoc>();
    if (!document->LoadXMLData(text.c_str())) return nullptr;
    return document;
}

std::vector<std::string> seedFiles() {
    std::vector<std::string> paths;
    for (const char* corpus : {"fuzz_container", "fuzz_probe"}) {
        const std::string directory = std::string(ZORVIK_FUZZ_CORPUS_DIR "/") + corpus;
        DIR* listing = opendir(directory.c_str());
        if (listing == nullptr) continue;
        while (const dirent* entry = readdir(listing)) {
            if (entry->d_name[0] != '.') paths.push_back(directory + "/" + entry->d_name);
        }
        closedir(listing);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(SerializationCompare, FuzzSeeds) {
    const std::vector<std::string> paths = seedFiles();
    ASSERT_FALSE(paths.empty());
    size_t compared = 0;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string seed = bytes.str();
        // The seed as XML text, and its XML part as the container split cuts it.
        const size_t marker = seed.find("</cmd>");
        for (const std::string& text :
             {seed, marker == std::string::npos ? seed : seed.substr(0, marker + 6)}) {
            std::unique_ptr<CZorvik_DomDoc> document = load(text);
            if (!document) continue;
            expectSameBytes(*document, path);
            ++compared;
        }
    }
    EXPECT_GE(compared, paths.size() / 2);
}

const char* const kDeclarations[] = {
    "",
    "<?xml version=\"1.0\"?>",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
    "<?xml version=\"1.0\" standalone=\"yes\"?>",
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>",
    "<?xml version=\"1.1\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>",
};

const char* const kPrologs[] = {
    "",
    "<!-- standalone=\"no\" -->",
    "<?pi standalone=\"no\"?>",
    "<!DOCTYPE ROOT [<!ENTITY e ' standalone=\"no\"'>]>",
    "<!DOCTYPE ROOT [<!ELEMENT ROOT ANY><!ELEMENT cmd ANY><!ELEMENT a ANY>"
    "<!ATTLIST a v CDATA #IMPLIED>]>",
};

const char* const kContents[] = {
    " standalone=\"no\"",
    "<a v=' standalone=\"no\"'>x</a>",
    "<cmd/>",
    "<cmd>t</cmd>",
    "<a><cmd v='1'><cmd/></cmd>tail</a>",
    "<p:cmd xmlns:p='urn:p'>in</p:cmd>",
    "<![CDATA[ standalone=\"no\" ]]>",
    "<![CDATA[x<y & ]]]]><![CDATA[>z]]>",
    "<!-- standalone=\"no\" </cmd> -->",
    "<?pi sta standalone=\"no\"ndalone?>",
    "mixed <a>one</a> text <a/>",
    "&#x65E5;&amp;&lt;\"'",
};

// Each declaration and prolog with a root "cmd" or "other" holding each
// content alone and all of them together.
std::vector<std::string> generatedDocuments() {
    std::vector<std::string> documents;
    for (const char* declaration : kDeclarations) {
        for (const char* prolog : kPrologs) {
            for (const std::string root : {"cmd", "other"}) {
                std::string entity = prolog;
                for (size_t at = entity.find("ROOT"); at != std::string::npos;
                     at = entity.find("ROOT"))
                    entity.replace(at, 4, root);
                const std::string head = declaration + entity + "<" + root + ">";
                const std::string tail = "</" + root + ">";
                std::string all;
                for (const char* content : kContents) {
                    documents.push_back(head + content + tail);
                    all += content;
                }
                documents.push_back(head + all + tail);
                documents.push_back(declaration + entity + "<" + root + "/>");
            }
        }
    }
    return documents;
}

TEST(SerializationCompare, GeneratedDocuments) {
    size_t compared = 0;
    for (const std::string& text : generatedDocuments()) {
        std::unique_ptr<CZorvik_DomDoc> document = load(text);
        if (!document) continue;  // not valid against its own DTD
        expectSameBytes(*document, text);
        ++compared;
    }
    EXPECT_GT(compared, 500u);
}

// Edits that put the flag's bytes and nested "cmd" elements into a tree.
TEST(SerializationCompare, EditedAndCreatedDocuments) {
    for (const char* root : {"cmd", "other"}) {
        CZorvik_DomDoc created;
        ASSERT_EQ(created.CreateNewDocWrapper(root, "1.0", "UTF-8"), 0u);
        expectSameBytes(created, root);
        Element& top = *created.m_pXMLdata->rootElement();
        Ref<Element> nested = zorvik::engine::elementWithName("cmd");
        Ref<Node> value = zorvik::engine::attributeWithName("v", " standalone=\"no\"");
        ASSERT_TRUE(nested->addAttribute(value.get()));
        ASSERT_TRUE(nested->setStringValue(" standalone=\"no\""));
        ASSERT_TRUE(top.addChild(nested.get()));
        Ref<Node> inner = nested->copy();
        ASSERT_TRUE(nested->addChild(inner.get()));
        Ref<Node> section = zorvik::engine::newText("] standalone=\"no\"]]></cmd>", true);
        ASSERT_TRUE(top.addChild(section.get()));
        expectSameBytes(created, std::string(root) + " edited");
    }
    CZorvik_DomDoc defaults;
    ASSERT_EQ(defaults.CreateNewDocWrapper("cmd", nullptr, nullptr), 0u);
    expectSameBytes(defaults, "defaults");
}

// The one difference: a document whose flag is on. The wrapper turns it off
// after every load and creation, so only an engine caller can set it; the
// previous writer then let standalone="yes" through, the wrapper's output
// now never carries a standalone flag.
TEST(SerializationCompare, StandaloneOnIsNotWrittenByTheWrapper) {
    std::unique_ptr<CZorvik_DomDoc> document = load("<cmd><cmd/></cmd>");
    ASSERT_TRUE(document);
    document->m_pXMLdata->setStandalone(true);
    std::string before = previousBytes(*document->m_pXMLdata);
    const std::string flag = " standalone=\"yes\"";
    ASSERT_NE(before.find(flag), std::string::npos);
    before.erase(before.find(flag), flag.size());
    EXPECT_EQ(xmlText(*document), before);
    EXPECT_EQ(before,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cmd>\n    <cmd></cmd >\n</cmd>");
}

// The engine's choices one by one.
TEST(SerializationCompare, WriterChoices) {
    std::unique_ptr<CZorvik_DomDoc> document = load("<cmd><a><cmd/></a></cmd>");
    ASSERT_TRUE(document);
    Document& tree = *document->m_pXMLdata;
    tree.setStandalone(true);
    using zorvik::engine::StandaloneDeclaration;
    const struct {
        StandaloneDeclaration standalone;
        const char* guarded;
        const char* expected;
    } cases[] = {
        {StandaloneDeclaration::AsDocument, "cmd",
         "<?xml version=\"1.0\" standalone=\"yes\"?>\n<cmd><a><cmd></cmd ></a></cmd>"},
        {StandaloneDeclaration::Omitted, "cmd",
         "<?xml version=\"1.0\"?>\n<cmd><a><cmd></cmd ></a></cmd>"},
        {StandaloneDeclaration::AsDocument, "a",
         "<?xml version=\"1.0\" standalone=\"yes\"?>\n<cmd><a><cmd></cmd></a ></cmd>"},
        {StandaloneDeclaration::AsDocument, "",
         "<?xml version=\"1.0\" standalone=\"yes\"?>\n<cmd><a><cmd></cmd></a></cmd>"},
        {StandaloneDeclaration::Omitted, "",
         "<?xml version=\"1.0\"?>\n<cmd><a><cmd></cmd></a></cmd>"},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(
            zorvik::engine::XMLDataWithOptions(tree, optionsOf(0, c.standalone, c.guarded), out));
        EXPECT_EQ(out, c.expected);
    }
}

}  // namespace
