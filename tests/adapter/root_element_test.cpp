// What the document wrapper holds and hands out: its document, standalone
// off after every load and creation, and a root element that carries a
// reference of its own.
#include <gtest/gtest.h>

#include "engine/node.h"
#include "zorvik/zorvik_domDoc.hpp"

namespace {

using zorvik::engine::Kind;
using zorvik::engine::Node;

TEST(AdapterRootElement, CarriesItsOwnReference) {
    auto* document = new CZorvik_DomDoc();
    ASSERT_TRUE(document->LoadXMLData("<cmd><a>text</a></cmd>"));
    auto* root = static_cast<Node*>(document->GetRootElement());
    auto* again = static_cast<Node*>(document->GetRootElemetNode());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, again);
    EXPECT_EQ(root->kind(), Kind::Element);
    delete document;  // the references given out keep the root
    EXPECT_EQ(root->parent(), nullptr);
    std::string text;
    ASSERT_TRUE(root->stringValue(text));
    EXPECT_EQ(text, "text");
    root->release();
    again->release();
}

TEST(AdapterRootElement, NoneWithoutDocumentOrRoot) {
    CZorvik_DomDoc empty;
    EXPECT_EQ(empty.GetRootElement(), nullptr);
    CZorvik_DomDoc document;
    ASSERT_EQ(document.CreateNewDocWrapper("cmd", nullptr, nullptr), 0u);
    document.m_pXMLdata->rootElement()->detach();
    EXPECT_EQ(document.GetRootElement(), nullptr);
}

// Called again, a load gives up the earlier document (memcheck sees a leak
// otherwise); nodes taken from it live on.
TEST(AdapterRootElement, SecondLoadReplacesTheDocument) {
    CZorvik_DomDoc document;
    ASSERT_TRUE(document.LoadXMLData("<first/>"));
    auto* first = static_cast<Node*>(document.GetRootElement());
    ASSERT_EQ(document.CreateNewDocWrapper("second", nullptr, nullptr), 0u);
    ASSERT_TRUE(document.LoadXMLData("<third/>"));
    EXPECT_FALSE(document.LoadXMLData("<broken"));
    EXPECT_EQ(document.m_pXMLdata->rootElement()->qualifiedName(), "third");
    EXPECT_EQ(*first->name(), "first");
    first->release();
}

TEST(AdapterRootElement, StandaloneOffAfterEveryLoadAndCreation) {
    CZorvik_DomDoc loaded;
    ASSERT_TRUE(loaded.LoadXMLData("<?xml version=\"1.0\" standalone=\"yes\"?><cmd/>"));
    EXPECT_FALSE(loaded.m_pXMLdata->isStandalone());
    CZorvik_DomDoc created;
    ASSERT_EQ(created.CreateNewDocWrapper("root", "1.0", "UTF-8"), 0u);
    EXPECT_FALSE(created.m_pXMLdata->isStandalone());
    const zorvik::engine::Element* root = created.m_pXMLdata->rootElement();
    EXPECT_EQ(root->qualifiedName(), "root");
    EXPECT_TRUE(root->attributes().empty());
    EXPECT_TRUE(root->namespaces().empty());
    EXPECT_EQ(root->childCount(), 0u);
}

}  // namespace
