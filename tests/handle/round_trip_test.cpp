// A container written by GetXMLandAppDataBin reads back with CreateDocByBin
// (kind 1) into an equal document with the same application data.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "zorvik/zorvik.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

std::string textOf(const void* doc) {
    unsigned int code = 99;
    std::string text(GetXMLTextData(doc, nullptr, 0, &code) + 1, '\0');
    GetXMLTextData(doc, &text[0], text.size(), &code);
    EXPECT_EQ(code, 0u);
    text.pop_back();
    return text;
}

Bytes appDataOf(void* doc) {
    unsigned int code = 99;
    Bytes data(GetAppData(doc, nullptr, 0, &code));
    GetAppData(doc, data.data(), data.size(), &code);
    EXPECT_EQ(code, 0u);
    return data;
}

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
        data.push_back(static_cast<unsigned char>((i * 131u) ^ (i >> 8)));
        if (i % 1000 == 0) data.insert(data.end(), marker.begin(), marker.end());
        if (i % 777 == 0) data.push_back(0x00);
    }
    data.resize(size);
    return data;
}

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
    void* original =
        c.xml != nullptr
            ? CreateDocByBin(reinterpret_cast<const unsigned char*>(c.xml),
                             std::char_traits<char>::length(c.xml), 0, &code)
            : CreateNewDoc("cmd", nullptr, nullptr, &code);
    ASSERT_NE(original, nullptr);
    ASSERT_EQ(SetAppData(original, c.appData.data(), c.appData.size()), 0u);

    const Bytes container = containerOf(original);
    const std::string text = textOf(original);
    ASSERT_GE(container.size(), text.size());
    EXPECT_EQ(std::string(container.begin(), container.begin() + text.size()), text);

    void* copy = CreateDocByBin(container.data(), container.size(), 1, &code);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(textOf(copy), text);
    EXPECT_EQ(appDataOf(copy), c.appData);
    EXPECT_EQ(containerOf(copy), container);
    DeleteDoc(copy);
    DeleteDoc(original);
}

const char kDocument[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<cmd id=\"7\"><a x=\"1\">text &amp; more</a><b/><c><![CDATA[<raw>]]></c></cmd>";

INSTANTIATE_TEST_SUITE_P(
    AppData, HandleRoundTrip,
    ::testing::Values(
        Case{"NoApplicationData", kDocument, {}},
        Case{"BinaryBytes", kDocument, {0x00, 0xFF, '<', '/', 'c', 'm', 'd', '>', 0x00, 0x0A}},
        Case{"OneMegabyte", kDocument, binaryData(1 << 20)},
        Case{"EmptyRootWithoutData", nullptr, {}},
        Case{"EmptyRootWithBinaryBytes", nullptr, {'\n', 0x00, 0xFF, '<', '/', 'c', 'm', 'd'}},
        // A "cmd" below the root must not end the container early.
        Case{"NestedCmd", "<cmd><a><cmd/></a><cmd x=\"1\"><cmd>t</cmd></cmd></cmd>", {'d'}}),
    [](const ::testing::TestParamInfo<Case>& each) { return std::string(each.param.name); });

}  // namespace
