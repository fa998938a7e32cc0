// A tree that holds what XML cannot carry (here put in through the engine,
// past the edit functions) is never written by the wrapper: each of its
// writes fails with code 1, whether made afresh, written straight into the
// caller's buffer, or asked for after a size query made before the edit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/xml_writer.h"
#include "libZorvik/kept_text.h"
#include "zorvik/zorvik_domDoc.hpp"

namespace {

using zorvik::engine::Element;
using zorvik::engine::Kind;
using zorvik::engine::LeafNode;
using zorvik::engine::Node;
using zorvik::engine::Ref;

using Bytes = std::vector<unsigned char>;

struct Edit {
    const char* label;
    std::function<bool(Element& root)> apply;
};

const Edit kEdits[] = {
    {"control character in text", [](Element& root) { return root.setStringValue("a\x02"); }},
    {"U+FFFF in an attribute",
     [](Element& root) {
         return root.addAttribute(zorvik::engine::attributeWithName("k", "\xEF\xBF\xBF").get());
     }},
    {"comment with a double hyphen",
     [](Element& root) { return root.addChild(LeafNode::make(Kind::Comment, "", "a--b").get()); }},
    {"element name that is no XML name",
     [](Element& root) { return root.addChild(Element::make("a b").get()); }},
};

TEST(AdapterUnwritable, EveryWriteOfTheWrapperFails) {
    const std::string path = std::string(::testing::TempDir()) + "adapter_unwritable.xml";
    for (const Edit& edit : kEdits) {
        for (const bool straight : {false, true}) {
            SCOPED_TRACE(std::string(edit.label) + (straight ? ", written straight" : ""));
            CZorvik_DomDoc doc;
            ASSERT_TRUE(doc.LoadXMLData("<cmd><a/></cmd>"));
            unsigned int code = 9;
            unsigned long length = 0;
            // Size queries before the edit keep what they made.
            ASSERT_TRUE(doc.GetXMLTextDataDoc(nullptr, &length, 0, &code));
            ASSERT_NE(doc.GetXMLandAppDataBinDoc(nullptr, 0, &code), 0u);
            ASSERT_TRUE(edit.apply(*doc.m_pXMLdata->rootElement()));
            if (straight)
                zorvik::adapter::kept_text::keep(doc, *doc.m_pXMLdata,
                                                 zorvik::engine::kWriteStraightFrom,
                                                 zorvik::adapter::kept_text::Form::Nothing);

            Bytes buffer(4096, 0xEE);
            code = 9;
            EXPECT_EQ(doc.GetXMLandAppDataBinDoc(buffer.data(), buffer.size(), &code), 0u);
            EXPECT_EQ(code, 1u);
            EXPECT_EQ(buffer, Bytes(4096, 0xEE));
            code = 9;
            EXPECT_EQ(doc.GetXMLandAppDataBinDoc(nullptr, 0, &code), 0u);
            EXPECT_EQ(code, 1u);
            std::vector<char> text(4096, 'x');
            code = 9;
            EXPECT_FALSE(doc.GetXMLTextDataDoc(text.data(), &length, text.size(), &code));
            EXPECT_EQ(code, 1u);
            EXPECT_EQ(text, std::vector<char>(4096, 'x'));
            ::unlink(path.c_str());
            EXPECT_FALSE(doc.SaveDoc(path.c_str()));
            EXPECT_NE(::access(path.c_str(), F_OK), 0);
        }
    }
}

}  // namespace
