// A container written by GetXMLandAppDataBin reads back with CreateDocByBin
// (kind 1) into an equal document with the same application data, or the
// write fails with code 1 and a record: never bytes that read back otherwise.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "log_capture.h"
#include "scratch_dir.h"
#include "zorvik/zorvik.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// The first call returns the length without the terminator, hence the + 1. The second fills the
// string and the terminator is then taken off. Only the code of the second call is checked.
std::string textOf(const void* doc) {
    unsigned int code = 99;
    std::string text(GetXMLTextData(doc, nullptr, 0, &code) + 1, '\0');
    GetXMLTextData(doc, &text[0], text.size(), &code);
    EXPECT_EQ(code, 0u);
    text.pop_back();
    return text;
}

// The same two calls as for the text, but without a terminator, as the data may hold NULs. With no
// application data the second call is a size query again and must also give code 0.
Bytes appDataOf(void* doc) {
    unsigned int code = 99;
    Bytes data(GetAppData(doc, nullptr, 0, &code));
    GetAppData(doc, data.data(), data.size(), &code);
    EXPECT_EQ(code, 0u);
    return data;
}

// For documents whose container can be written: a refused write would fail the check of the code,
// so tests of refusals call GetXMLandAppDataBin themselves.
Bytes containerOf(void* doc) {
    unsigned int code = 99;
    Bytes data(GetXMLandAppDataBin(doc, nullptr, 0, &code));
    GetXMLandAppDataBin(doc, data.data(), data.size(), &code);
    EXPECT_EQ(code, 0u);
    return data;
}

// Every byte value, the marker and NULs, repeated up to size.
Bytes binaryData(size_t size) {
    static const std::string marker = "</cmd>";
    Bytes data;
    data.reserve(size);
    for (unsigned int i = 0; data.size() < size; ++i) {
        // 131 is odd, so within each run of 256 values of i the low byte takes every value once.
        // The shifted term changes the pattern from one run to the next.
        data.push_back(static_cast<unsigned char>((i * 131u) ^ (i >> 8)));
        // At i = 0 both conditions hold, so the data begins with a zero byte, the marker and
        // another zero byte.
        if (i % 1000 == 0) data.insert(data.end(), marker.begin(), marker.end());
        if (i % 777 == 0) data.push_back(0x00);
    }
    // One round can add up to 8 bytes and so overshoot the size by up to 7. The excess is cut off
    // here.
    data.resize(size);
    return data;
}

// One document and the application data to attach to it. The XML is passed as a C string, so it
// cannot hold NULs.
struct Case {
    const char* name;
    const char* xml;  // null: a new document with the root cmd
    Bytes appData;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class HandleRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(HandleRoundTrip, ReadsBackTheSameDocumentAndData) {
    const Case& c = GetParam();
    unsigned int code = 99;
    void* original = c.xml != nullptr
                         ? CreateDocByBin(reinterpret_cast<const unsigned char*>(c.xml),
                                          std::char_traits<char>::length(c.xml), 0, &code)
                         : CreateNewDoc("cmd", nullptr, nullptr, &code);
    ASSERT_NE(original, nullptr);
    // For the cases without data this passes a size of 0, which must succeed as well.
    ASSERT_EQ(SetAppData(original, c.appData.data(), c.appData.size()), 0u);

    const Bytes container = containerOf(original);
    const std::string text = textOf(original);
    // Guards the iterator range below, which would run past the end of a shorter container.
    ASSERT_GE(container.size(), text.size());
    EXPECT_EQ(std::string(container.begin(), container.begin() + text.size()), text);

    void* copy = CreateDocByBin(container.data(), container.size(), 1, &code);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(textOf(copy), text);
    EXPECT_EQ(appDataOf(copy), c.appData);
    // Writing the copy must give the same bytes again, so repeated reading and writing does not
    // let the document drift.
    EXPECT_EQ(containerOf(copy), container);
    DeleteDoc(copy);
    DeleteDoc(original);
}

const char kDocument[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<cmd id=\"7\"><a x=\"1\">text &amp; more</a><b/><c><![CDATA[<raw>]]></c></cmd>";

// The binary cases put the marker, or the start of one, into the application data, where it must
// not move the end of the XML.
INSTANTIATE_TEST_SUITE_P(
    AppData, HandleRoundTrip,
    ::testing::Values(
        Case{"NoApplicationData", kDocument, {}},
        Case{"BinaryBytes", kDocument, {0x00, 0xFF, '<', '/', 'c', 'm', 'd', '>', 0x00, 0x0A}},
        Case{"OneMegabyte", kDocument, binaryData(1 << 20)},
        Case{"EmptyRootWithoutData", nullptr, {}},
        Case{"EmptyRootWithBinaryBytes", nullptr, {'\n', 0x00, 0xFF, '<', '/', 'c', 'm', 'd'}},
        // A "cmd" below the root must not end the container early.
        Case{"NestedCmd", "<cmd><a><cmd/></a><cmd x=\"1\"><cmd>t</cmd></cmd></cmd>", {'d'}},
        // A default of the DTD named like a namespace declaration, and blanks
        // that an entity brings beside elements.
        Case{"DefaultedNamespaceLookalike",
             "<!DOCTYPE d[<!ATTLIST cmd xmlns:: CDATA \"\">]><cmd></cmd>", {'d'}},
        Case{"EntityBlanksBesideElements",
             "<!DOCTYPE cmd [<!ENTITY s \" \">]><cmd><c>&s;<d/>&s;</c></cmd>", {'d'}}),
    [](const ::testing::TestParamInfo<Case>& each) { return std::string(each.param.name); });

// ---- every way a document comes to be, and what its container does

void* fromText(const std::string& xml, int kind = 0) {
    unsigned int code = 99;
    return CreateDocByBin(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), kind,
                          &code);
}

void* fromFile(const std::string& xml) {
    ScratchDir dir;
    const std::string path = dir.file("doc.xml");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // file is read back.
    std::ofstream(path, std::ios::binary) << xml;
    unsigned int code = 99;
    return CreateDocByFile(path.c_str(), &code);
}

void* created(const char* root) {
    unsigned int code = 99;
    return CreateNewDoc(root, nullptr, nullptr, &code);
}

// A new cmd whose children hold the marker in CDATA sections, set through the handle functions.
void* createdAndEdited() {
    unsigned int code = 99;
    void* doc = created("cmd");
    void* root = GetDocumentElement(doc, &code);
    // The new handle is released at once. The element stays in the tree, because DeleteNode gives
    // up the handle and not the node.
    DeleteNode(CreateElementWithValue(root, "a", "x</cmd>y", nullptr, 1, &code));
    void* b = CreateElement(root, "b", nullptr, &code);
    // The value holds the characters that end a CDATA section as well as the marker, so it cannot
    // be written as one plain section.
    SetElementValue(b, "]]></cmd>", 1);
    DeleteNode(CreateElement(b, "cmd", nullptr, &code));
    DeleteNode(b);
    DeleteNode(root);
    return doc;
}

// Neither section holds the whole marker. It arises only when the two texts are joined, which is
// the situation these cases are after.
const char kTwoSections[] = "<cmd><![CDATA[</cmd]]><![CDATA[>]]></cmd>";

// A way to make a document, and what writing its container must do. The document that make returns
// belongs to the caller, who deletes it.
struct Origin {
    const char* name;
    std::function<void*()> make;
    const char* refusal;  // the record of a refused container write; null: it reads back
};

// For example, the comment behind "<cmd>x</cmd>" would be cut off with the application data when
// the container is read.
const char kNodesAfterTheRoot[] =
    "Nodes after the root element would read back as application data.";
const char kMarkerInMarkup[] =
    "A comment, processing instruction or the DTD holds \"</cmd>\": the container would end there.";
const char kRootNotCmd[] =
    "The root element is not cmd: the container would not end where it does.";

// A new way of making documents belongs in this table. The case named "another root" has a cmd
// inside a different root, so finding such an element somewhere in the tree is not enough for a
// container.
const Origin kOrigins[] = {
    {"sections joined on load", [] { return fromText(kTwoSections); }, nullptr},
    {"sections from a container", [] { return fromText(std::string(kTwoSections) + "D", 1); },
     nullptr},
    {"sections from a file", [] { return fromFile(kTwoSections); }, nullptr},
    {"created", [] { return created("cmd"); }, nullptr},
    {"created and edited", createdAndEdited, nullptr},
    {"DOCTYPE after a comment",
     [] { return fromText("<!--c--><!DOCTYPE cmd [<!NOTATION n SYSTEM 'n'>]><cmd/>"); }, nullptr},
    {"declared ISO-2022-JP",
     [] {
         return fromText(
             "<?xml version='1.0' encoding='ISO-2022-JP'?>"
             "<cmd><\x1b$BF|\x1b(B a='\x1b$BK\\\x1b(B'/></cmd>");
     },
     nullptr},
    {"comment after the root", [] { return fromText("<cmd>x</cmd><!-- after -->"); },
     kNodesAfterTheRoot},
    {"instruction after the root from a file", [] { return fromFile("<cmd>x</cmd>\n<?pi x?>"); },
     kNodesAfterTheRoot},
    {"marker in a comment", [] { return fromText("<cmd><!-- a </cmd> b --></cmd>"); },
     kMarkerInMarkup},
    {"marker in an instruction", [] { return fromText("<cmd><?pi </cmd>?></cmd>"); },
     kMarkerInMarkup},
    {"marker in the DTD",
     [] { return fromText("<!DOCTYPE cmd [<!ENTITY e 'a'><!-- </cmd> -->]><cmd>&e;</cmd>"); },
     kMarkerInMarkup},
    {"another root", [] { return fromText("<other><cmd/></other>"); }, kRootNotCmd},
    {"created with another root", [] { return created("other"); }, kRootNotCmd},
};

TEST(HandleRoundTrip, EveryContainerReadsBackOrIsRefused) {
    // Holds the marker, a NUL and an escape byte, so the data itself offers false places for the
    // container to end.
    const Bytes appData = {0x00, 0xFF, '\n', '<', '/', 'c', 'm', 'd', '>', 0x1b, '$', 'B'};
    for (const Origin& origin : kOrigins) {
        void* doc = origin.make();
        ASSERT_NE(doc, nullptr) << origin.name;
        ASSERT_EQ(SetAppData(doc, appData.data(), appData.size()), 0u);
        const std::string text = textOf(doc);
        // Starts only now, so that records of loading or of writing the text cannot stand in for
        // the refusal.
        LogCapture log;
        unsigned int code = 99;
        // The size query alone must already refuse, so a caller learns of it before allocating a
        // buffer.
        const unsigned long size = GetXMLandAppDataBin(doc, nullptr, 0, &code);
        if (origin.refusal != nullptr) {
            EXPECT_EQ(size, 0u) << origin.name;
            EXPECT_EQ(code, 1u) << origin.name;
            EXPECT_TRUE(log.has('e', origin.refusal)) << origin.name;
            // The XML text alone is still written.
            EXPECT_FALSE(text.empty()) << origin.name;
            DeleteDoc(doc);
            continue;
        }
        const Bytes container = containerOf(doc);
        // containerOf asks for the size again, and both answers must agree with the bytes written.
        ASSERT_EQ(container.size(), size) << origin.name;
        void* copy = CreateDocByBin(container.data(), container.size(), 1, &code);
        ASSERT_NE(copy, nullptr) << origin.name;
        EXPECT_EQ(textOf(copy), text) << origin.name;
        EXPECT_EQ(appDataOf(copy), appData) << origin.name;
        EXPECT_EQ(containerOf(copy), container) << origin.name;
        DeleteDoc(copy);
        DeleteDoc(doc);
    }
}

// A document created with an encoding no parser knows is never written:
// each write fails with code 1 and a record that names the reason, and a
// save leaves no file.
TEST(HandleRoundTrip, TextThatCannotBeReadBackIsNeverWritten) {
    const struct {
        const char* version;
        const char* encoding;
        const char* record;
    } kCases[] = {
        {nullptr, "x-no-such-encoding",
         "The document cannot be written: its encoding[x-no-such-encoding] is not one a parser "
         "reads."},
    };
    const ScratchDir directory;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.record);
        unsigned int code = 99;
        // Creating the document succeeds even with the unknown encoding. The refusal comes with
        // the first write.
        void* doc = CreateNewDoc("cmd", c.version, c.encoding, &code);
        ASSERT_NE(doc, nullptr);
        LogCapture log;
        EXPECT_EQ(GetXMLandAppDataBin(doc, nullptr, 0, &code), 0u);
        EXPECT_EQ(code, 1u);
        // Two records are expected: one with the reason and a general one for the failed write.
        EXPECT_TRUE(log.has('e', c.record));
        EXPECT_TRUE(log.has('e', "create XMLData failed."));
        // Reset, so that the 1 below comes from the text call and not from the container call
        // before it.
        code = 99;
        GetXMLTextData(doc, nullptr, 0, &code);
        EXPECT_EQ(code, 1u);
        EXPECT_TRUE(log.has('e', c.record));
        const std::string path = directory.path() + "/unreadable.xml";
        EXPECT_EQ(Save(doc, path.c_str()), 1u);
        // The stream is good only if the file can be opened, so this shows that the failed save
        // left nothing behind.
        EXPECT_FALSE(std::ifstream(path).good());
        DeleteDoc(doc);
    }
}

}  // namespace
