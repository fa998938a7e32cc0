// A size query keeps what it made (the text, or the measure of a container)
// for the fill that follows it: the fill must give exactly what a fresh
// serialization gives, whatever changed in between.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "zorvik/zorvik_domDoc.hpp"
#include "engine/node.h"
#include "engine/xml_writer.h"
#include "libZorvik/kept_text.h"

namespace {

using zorvik::engine::Document;
using zorvik::engine::Element;
using zorvik::engine::Node;
using zorvik::engine::Ref;

namespace kept_text = zorvik::adapter::kept_text;

using Bytes = std::vector<unsigned char>;

const char kText[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?><cmd a=\"1\"><b>xy</b><c/></cmd>";

// What a wrapper loaded from the same text, edited the same way and never
// asked before, writes.
Bytes freshContainer(const std::function<void(CZorvik_DomDoc&)>& edit) {
    CZorvik_DomDoc doc;
    EXPECT_TRUE(doc.LoadXMLData(kText));
    edit(doc);
    unsigned int code = 9;
    Bytes out(doc.GetXMLandAppDataBinDoc(nullptr, 0, &code));
    doc.GetXMLandAppDataBinDoc(out.data(), out.size(), &code);
    EXPECT_EQ(code, 0u);
    return out;
}

Element& root(CZorvik_DomDoc& doc) { return *doc.m_pXMLdata->rootElement(); }

void setAttribute(CZorvik_DomDoc& doc, const char* name, const char* value) {
    const Ref<Node> attribute = zorvik::engine::attributeWithName(name, value);
    ASSERT_TRUE(root(doc).addAttribute(attribute.get()));
}

TEST(AdapterKeptBytes, TheFillAfterAnEditGivesTheEditedDocument) {
    struct Case {
        const char* label;
        std::function<void(CZorvik_DomDoc&)> edit;
    };
    const Case kCases[] = {
        {"Nothing", [](CZorvik_DomDoc&) {}},
        {"SameSizeAttributeValue", [](CZorvik_DomDoc& doc) { setAttribute(doc, "a", "2"); }},
        {"NewAttribute", [](CZorvik_DomDoc& doc) { setAttribute(doc, "z", "new"); }},
        {"TextOfSameSize",
         [](CZorvik_DomDoc& doc) {
             ASSERT_TRUE(root(doc).childAtIndex(0)->childAtIndex(0)->setStringValue("yx"));
         }},
        {"ElementText", [](CZorvik_DomDoc& doc) { ASSERT_TRUE(root(doc).setStringValue("t")); }},
        {"ChildRemoved", [](CZorvik_DomDoc& doc) { ASSERT_TRUE(root(doc).removeChildAtIndex(1)); }},
        {"Detached", [](CZorvik_DomDoc& doc) { root(doc).childAtIndex(0)->detach(); }},
        {"Version", [](CZorvik_DomDoc& doc) { ASSERT_TRUE(doc.m_pXMLdata->setVersion("1.1")); }},
        {"Encoding",
         [](CZorvik_DomDoc& doc) { ASSERT_TRUE(doc.m_pXMLdata->setCharacterEncoding("UTF-8")); }},
        {"ApplicationData",
         [](CZorvik_DomDoc& doc) {
             const unsigned char data[] = {1, 2, 3};
             ASSERT_TRUE(doc.SetAppDataDoc(data, sizeof data));
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        CZorvik_DomDoc doc;
        ASSERT_TRUE(doc.LoadXMLData(kText));
        unsigned int code = 9;
        const unsigned long asked = doc.GetXMLandAppDataBinDoc(nullptr, 0, &code);
        EXPECT_EQ(code, 0u);
        c.edit(doc);
        const Bytes expected = freshContainer(c.edit);
        Bytes out(expected.size() + 16, 0xEE);
        EXPECT_EQ(doc.GetXMLandAppDataBinDoc(out.data(), out.size(), &code), expected.size());
        EXPECT_EQ(code, 0u);
        out.resize(expected.size());
        EXPECT_EQ(out, expected);
        if (std::string(c.label) == "Nothing") {
            EXPECT_EQ(asked, expected.size());
        }
    }
}

TEST(AdapterKeptBytes, EveryCallGivesTheSameBytesInAnyOrder) {
    CZorvik_DomDoc doc;
    ASSERT_TRUE(doc.LoadXMLData(kText));
    const Bytes expected = freshContainer([](CZorvik_DomDoc&) {});
    const std::string text(expected.begin(), expected.end());
    unsigned int code = 9;
    unsigned long length = 0;
    // Two size queries, a text query, a short buffer, then the fills.
    EXPECT_EQ(doc.GetXMLandAppDataBinDoc(nullptr, 0, &code), expected.size());
    EXPECT_EQ(doc.GetXMLandAppDataBinDoc(nullptr, 0, &code), expected.size());
    EXPECT_TRUE(doc.GetXMLTextDataDoc(nullptr, &length, 0, &code));
    EXPECT_EQ(length, text.size());
    Bytes shortBuffer(expected.size() - 1, 0xEE);
    EXPECT_EQ(doc.GetXMLandAppDataBinDoc(shortBuffer.data(), shortBuffer.size(), &code),
              expected.size());
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(shortBuffer, Bytes(expected.size() - 1, 0xEE));
    std::vector<char> textBuffer(length);  // no room for the NUL
    EXPECT_FALSE(doc.GetXMLTextDataDoc(textBuffer.data(), &length, textBuffer.size(), &code));
    EXPECT_EQ(code, 3u);
    textBuffer.resize(length + 1);
    ASSERT_TRUE(doc.GetXMLTextDataDoc(textBuffer.data(), &length, textBuffer.size(), &code));
    EXPECT_EQ(std::string(textBuffer.data(), length), text);
    for (int i = 0; i < 2; ++i) {
        Bytes out(expected.size());
        EXPECT_EQ(doc.GetXMLandAppDataBinDoc(out.data(), out.size(), &code), expected.size());
        EXPECT_EQ(out, expected);
    }
}

// A document written before at a large size is measured and written
// straight into the caller's buffer: the same bytes, the same refusals, and
// an edit between the size query and the fill is seen.
TEST(AdapterKeptBytes, ALargeDocumentWrittenStraightGivesTheSameBytes) {
    const auto asLarge = [](CZorvik_DomDoc& doc) {
        kept_text::keep(doc, *doc.m_pXMLdata, zorvik::engine::kWriteStraightFrom,
                        kept_text::Form::Nothing);
    };
    const Bytes expected = freshContainer([](CZorvik_DomDoc&) {});
    CZorvik_DomDoc doc;
    ASSERT_TRUE(doc.LoadXMLData(kText));
    unsigned int code = 9;
    asLarge(doc);
    EXPECT_EQ(doc.GetXMLandAppDataBinDoc(nullptr, 0, &code), expected.size());
    Bytes out(expected.size() + 4, 0xEE);
    EXPECT_EQ(doc.GetXMLandAppDataBinDoc(out.data(), out.size(), &code), expected.size());
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + expected.size()), expected);
    EXPECT_EQ(Bytes(out.begin() + expected.size(), out.end()), Bytes(4, 0xEE));

    asLarge(doc);
    EXPECT_EQ(doc.GetXMLandAppDataBinDoc(nullptr, 0, &code), expected.size());
    setAttribute(doc, "z", "new");
    const Bytes edited = freshContainer([](CZorvik_DomDoc& d) { setAttribute(d, "z", "new"); });
    out.assign(edited.size(), 0xEE);
    EXPECT_EQ(doc.GetXMLandAppDataBinDoc(out.data(), out.size(), &code), edited.size());
    EXPECT_EQ(out, edited);

    // A comment holding the container's end marker is refused before any byte is written.
    const Ref<Node> comment =
        zorvik::engine::LeafNode::make(zorvik::engine::Kind::Comment, std::string(), " </cmd> ");
    ASSERT_TRUE(root(doc).addChild(comment.get()));
    asLarge(doc);
    out.assign(edited.size() + 64, 0xEE);
    EXPECT_EQ(doc.GetXMLandAppDataBinDoc(out.data(), out.size(), &code), 0u);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(out, Bytes(edited.size() + 64, 0xEE));
}

// Chains 150 elements deep, indented on writing to more than the size that
// is written straight, from a source of a fiftieth of that.
std::string deepSource(const char* encoding) {
    std::string text = std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?><cmd>";
    for (int chain = 0; chain < 150; ++chain) {
        for (int d = 0; d < 150; ++d) text += "<d>";
        text += "x";
        for (int d = 0; d < 150; ++d) text += "</d>";
    }
    return text + "</cmd>";
}

// A document never written before does not know how long its text is: one
// that outgrows the straight size on its first write gives up the string for
// a measure (or, in another encoding, makes it again without a bound). Each
// way writes what a plain serialization of it writes, and so does the next.
TEST(AdapterKeptBytes, AFirstWriteFarLongerThanItsSourceGivesTheSameBytes) {
    for (const char* encoding : {"utf-8", "ISO-8859-1"}) {
        SCOPED_TRACE(encoding);
        const std::string source = deepSource(encoding);
        CZorvik_DomDoc plain;
        ASSERT_TRUE(plain.LoadXMLData(source.c_str()));
        unsigned int code = 9;
        unsigned long length = 0;
        ASSERT_TRUE(plain.GetXMLTextDataDoc(nullptr, &length, 0, &code));
        std::string expected(length + 1, '\0');  // room for the terminator
        ASSERT_TRUE(plain.GetXMLTextDataDoc(&expected[0], &length, expected.size(), &code));
        expected.resize(std::strlen(expected.c_str()));
        ASSERT_GT(expected.size(), zorvik::engine::kWriteStraightFrom);

        CZorvik_DomDoc doc;
        ASSERT_TRUE(doc.LoadXMLData(source.c_str()));
        ASSERT_FALSE(kept_text::take(doc, *doc.m_pXMLdata, kept_text::Form::Nothing).sizeKnown);
        for (int round = 0; round < 2; ++round) {
            const unsigned long size = doc.GetXMLandAppDataBinDoc(nullptr, 0, &code);
            ASSERT_EQ(code, 0u);
            Bytes out(size, 0xEE);
            EXPECT_EQ(doc.GetXMLandAppDataBinDoc(out.data(), out.size(), &code), size);
            EXPECT_EQ(code, 0u);
            EXPECT_TRUE(std::string(out.begin(), out.end()) == expected) << "round " << round;
        }
    }
}

// What a wrapper kept goes with it, and with the document it held: a new
// load or a destroyed wrapper leaves nothing behind (memcheck and the
// sanitizers would see the document's nodes otherwise).
TEST(AdapterKeptBytes, NothingStaysBehindAWrapperOrItsDocument) {
    const size_t before = kept_text::wrappersWithKeptText();
    const long nodesBefore = zorvik::engine::liveNodeCount();
    auto* doc = new CZorvik_DomDoc();
    ASSERT_TRUE(doc->LoadXMLData(kText));
    unsigned int code = 9;
    unsigned long length = 0;
    EXPECT_TRUE(doc->GetXMLTextDataDoc(nullptr, &length, 0, &code));
    EXPECT_EQ(kept_text::wrappersWithKeptText(), before + 1);
    // A new document: what was kept for the old one is not handed out.
    ASSERT_TRUE(doc->LoadXMLData("<cmd><other/></cmd>"));
    EXPECT_EQ(kept_text::take(*doc, *doc->m_pXMLdata, kept_text::Form::Measure).form,
              kept_text::Form::Nothing);
    EXPECT_TRUE(doc->GetXMLTextDataDoc(nullptr, &length, 0, &code));
    delete doc;
    EXPECT_EQ(kept_text::wrappersWithKeptText(), before);
    EXPECT_EQ(zorvik::engine::liveNodeCount(), nodesBefore);
}

// A document put in place by hand gets its own text, never what was kept
// for the one it replaced.
TEST(AdapterKeptBytes, ADocumentSwappedInByHandGetsItsOwnText) {
    CZorvik_DomDoc doc;
    ASSERT_TRUE(doc.LoadXMLData(kText));
    unsigned int code = 9;
    unsigned long length = 0;
    ASSERT_TRUE(doc.GetXMLTextDataDoc(nullptr, &length, 0, &code));
    CZorvik_DomDoc other;
    ASSERT_TRUE(other.LoadXMLData("<cmd><swapped/></cmd>"));
    std::swap(doc.m_pXMLdata, other.m_pXMLdata);
    std::string text(256, '\0');
    ASSERT_TRUE(doc.GetXMLTextDataDoc(&text[0], &length, text.size(), &code));
    EXPECT_EQ(text.substr(0, length),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cmd>\n    <swapped></swapped>\n</cmd>");
}

// Wrappers on many threads at once share the table of kept text: each fill
// gets its own document's bytes, whatever the others keep and take between.
TEST(AdapterKeptBytes, WrappersOnManyThreadsEachGetTheirOwnBytes) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            const std::string text = "<cmd><t" + std::to_string(t) + "/></cmd>";
            for (int round = 0; round < kRounds; ++round) {
                CZorvik_DomDoc doc;
                if (!doc.LoadXMLData(text.c_str())) {
                    ++wrong[t];
                    continue;
                }
                unsigned int code = 9;
                Bytes out(doc.GetXMLandAppDataBinDoc(nullptr, 0, &code));
                if (round % 2 == 1) {  // what was kept goes stale, and is asked for again
                    setAttribute(doc, "r", "1");
                    out.resize(doc.GetXMLandAppDataBinDoc(nullptr, 0, &code));
                }
                const unsigned long written =
                    doc.GetXMLandAppDataBinDoc(out.data(), out.size(), &code);
                const std::string got(out.begin(), out.end());
                const std::string tag = "<t" + std::to_string(t);
                if (code != 0 || written != out.size() || got.find(tag) == std::string::npos)
                    ++wrong[t];
                if ((round % 2 == 1) != (got.find(" r=\"1\"") != std::string::npos)) ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

}  // namespace
