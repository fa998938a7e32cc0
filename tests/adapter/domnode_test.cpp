// CZorvik_DomNode, its factory and CZorvik_DomNodeList through libzorvik.so:
// what the handle API does not reach (wrappers without node, adapter codes
// for null arguments, bare engine nodes and arrays, the undo by identity).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "log_capture.h"
#include "zorvik/zorvik_domDoc.hpp"
#include "zorvik/zorvik_domNode.hpp"
#include "zorvik/zorvik_domNodeList.hpp"

namespace {

// Gives the expected messages the same pointer text the library prints, for null as well as for
// the addresses of local variables.
std::string pointerText(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

// The document is a member, so it outlives the wrappers a test holds as locals: those go at the
// end of the test body, before the fixture is destroyed.
class AdapterDomNode : public ::testing::Test {
protected:
    // The root element of a document loaded from text, wrapped.
    std::unique_ptr<CZorvik_DomNode> load(const char* text) {
        // Only a non-fatal check is possible in a function that returns a value, so after a failed
        // load the root is still asked for and a test may get an empty pointer.
        EXPECT_TRUE(doc_.LoadXMLData(text));
        return std::unique_ptr<CZorvik_DomNode>(
            zorvik_domcomm::CreateZorvikDomNode(doc_.GetRootElement()));
    }
    static std::unique_ptr<CZorvik_DomNode> wrap(void* node) {
        return std::unique_ptr<CZorvik_DomNode>(zorvik_domcomm::CreateZorvikDomNode(node));
    }
    // The fallback cannot be taken for a real name, since no XML name may hold a less-than sign.
    static std::string nameOf(CZorvik_DomNode& node) {
        char buffer[64];
        unsigned int code = 99;
        node.GetNodeName(buffer, sizeof buffer, &code);
        return code == 0 ? buffer : "<failed>";
    }

    LogCapture log_;
    CZorvik_DomDoc doc_;
};

TEST_F(AdapterDomNode, FactoryAndKinds) {
    // One call with null leaves two records, first the cause from the wrapper's initialisation and
    // then the factory's own.
    EXPECT_EQ(zorvik_domcomm::CreateZorvikDomNode(nullptr), nullptr);
    const auto records = log_.take();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "pNode is NULL.");
    EXPECT_EQ(records[1].message, "InitializeWrapper() failed.");

    auto root = load("<cmd a=\"1\" xmlns:p=\"urn:p\"/>");
    void* list = nullptr;
    ASSERT_EQ(root->GetAttributeNodes(&list), 0u);
    CZorvik_DomNodeList attributes;
    ASSERT_TRUE(attributes.InitializeWrapper(list));
    // The list holds the plain attribute first and the namespace declaration after it, although
    // both are written as attributes in the text.
    unsigned int code = 99;
    void* attribute = attributes.GetNodeAtIndex(0, &code);
    void* declaration = attributes.GetNodeAtIndex(1, &code);
    // The kinds as these checks show them: 2 is an element, 3 an attribute, 4 a namespace
    // declaration, and 0 fits a null node. A number outside them, such as -2, matches nothing and
    // is no error.
    EXPECT_TRUE(zorvik_domcomm::IsNodeType(3, attribute));
    EXPECT_TRUE(zorvik_domcomm::IsNodeType(4, declaration));
    EXPECT_TRUE(zorvik_domcomm::IsNodeType(2, root->GetNodePtr()));
    EXPECT_TRUE(zorvik_domcomm::IsNodeType(0, nullptr));
    EXPECT_FALSE(zorvik_domcomm::IsNodeType(2, nullptr));
    EXPECT_FALSE(zorvik_domcomm::IsNodeType(-2, root->GetNodePtr()));
    EXPECT_TRUE(wrap(attribute)->IsAttribute());
    // IsAttribute is narrower than the list: a namespace declaration comes out of
    // GetAttributeNodes but does not count as an attribute.
    EXPECT_FALSE(wrap(declaration)->IsAttribute());
}

// A wrapper without a node must answer every call here with its failure value instead of reaching
// for the node.
TEST_F(AdapterDomNode, AWrapperWithoutNode) {
    CZorvik_DomNode empty;
    EXPECT_EQ(empty.GetNodePtr(), nullptr);
    EXPECT_FALSE(empty.IsAttribute());
    EXPECT_FALSE(empty.InitializeWrapper(nullptr));
    unsigned int code = 99;
    EXPECT_EQ(empty.GetNodeName(nullptr, 0, &code), 0u);
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(log_.has('e', "m_pXMLNode is NULL."));
    // The five moves share one signature, so a pointer to member runs the same two checks on each:
    // code 1 without a node, and a record when there is no place for the code.
    for (void* (CZorvik_DomNode::*move)(unsigned int*) :
         {&CZorvik_DomNode::GetFirstChildOnNode, &CZorvik_DomNode::GetLastChildOnNode,
          &CZorvik_DomNode::GetPreviousSiblingNode, &CZorvik_DomNode::GetNextSiblingNode,
          &CZorvik_DomNode::GetParentOnNode}) {
        code = 99;
        EXPECT_EQ((empty.*move)(&code), nullptr);
        EXPECT_EQ(code, 1u);
        // Drops the records so far, so that the pErrCode message must come from this move and not
        // from the one before.
        log_.take();
        EXPECT_EQ((empty.*move)(nullptr), nullptr);
        EXPECT_TRUE(log_.has('e', "pErrCode is NULL."));
    }
    code = 99;
    EXPECT_EQ(empty.GetAttributeValueOnNode(nullptr, 0, &code), 0u);
    // Code 2, not 1: a wrapper without a node is turned away as not being an attribute, as the
    // record below says for the put.
    EXPECT_EQ(code, 2u);
    EXPECT_EQ(empty.PutAttributeValueOnNode("v"), 1u);
    EXPECT_TRUE(log_.has('e', "this node is not Attribute."));
    void* list = nullptr;
    EXPECT_EQ(empty.GetAllChildElementNodes(&list), 1u);
    EXPECT_EQ(empty.SelectNodesByXpath("a", &list), 1u);
    // Neither failed query may have stored a list, or a caller would have something to release.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(empty.RemoveElementNode(), 1u);
    EXPECT_EQ(empty.SetElementValueNode("v", 0), 1u);
}

// Null arguments are refused before the tree changes hands: calls that return a node give null and
// set code 1, the others return 1 themselves.
TEST_F(AdapterDomNode, NullArgumentsAreCode1) {
    auto root = load("<cmd><a/></cmd>");
    unsigned int code = 99;
    EXPECT_EQ(root->AppendChildNode(nullptr, &code), nullptr);
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(log_.has('e', "bad parameter. pAppend[" + pointerText(nullptr) + "] pErrCode[" +
                                  pointerText(&code) + "]"));
    code = 99;
    EXPECT_EQ(root->CreateElementOnNode(nullptr, nullptr, nullptr, 0, &code), nullptr);
    EXPECT_EQ(code, 1u);
    code = 99;
    // Here one of the two nodes is valid; a single null is enough to refuse the call.
    EXPECT_EQ(root->ReplaceChildNode(root.get(), nullptr, &code), nullptr);
    EXPECT_EQ(code, 1u);
    code = 99;
    EXPECT_EQ(root->InsertBeforeNode(nullptr, root.get(), &code), nullptr);
    EXPECT_EQ(code, 1u);
    // With no place for the code, the null result is all the caller gets.
    EXPECT_EQ(root->CloneNodeOnSameLevel(true, nullptr), nullptr);
    EXPECT_EQ(root->SetElementValueNode(nullptr, 0), 1u);
    EXPECT_TRUE(log_.has('e', "pTextValue is NULL."));
    EXPECT_EQ(root->SetAttributeForNode("a", nullptr), 1u);
    EXPECT_EQ(root->RemoveAttributeNode(nullptr), 1u);
    EXPECT_TRUE(log_.has('e', "pAttributeName is NULL."));
    EXPECT_EQ(root->GetAttributeNodes(nullptr), 1u);
    EXPECT_TRUE(log_.has('e', "pAttributeList is NULL."));
    EXPECT_EQ(root->GetChildElementNodesForName("a", nullptr), 1u);
    EXPECT_TRUE(log_.has('e', "pElementList is NULL."));
    void* list = nullptr;
    // The name is not null but is not UTF-8 either, so it cannot be converted; the list must stay
    // untouched.
    EXPECT_EQ(root->GetChildElementNodesForName("\xff", &list), 1u);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(root->SelectNodesByXpath(nullptr, &list), 1u);
    EXPECT_TRUE(log_.has('e', "bad parameter. pXPath[" + pointerText(nullptr) + "] pSearchedList[" +
                                  pointerText(&list) + "]"));
    // RemoveChildNode returns nothing, so the record is the only sign of the refusal.
    root->RemoveChildNode(nullptr);
    EXPECT_TRUE(log_.has('e', "pChildNode is NULL."));
    // A wrapper that holds no node as the node to add.
    CZorvik_DomNode empty;
    code = 99;
    // The wrapper itself is not null and passes the first check; the call fails on the node inside
    // it, with a message of its own for each of the three operations.
    EXPECT_EQ(root->AppendChildNode(&empty, &code), nullptr);
    EXPECT_TRUE(log_.has('e', "pAppendNode is NULL."));
    EXPECT_EQ(root->ReplaceChildNode(&empty, root.get(), &code), nullptr);
    EXPECT_TRUE(log_.has('e', "pReplacedNode is NULL."));
    EXPECT_EQ(root->InsertBeforeNode(&empty, root.get(), &code), nullptr);
    EXPECT_TRUE(log_.has('e', "pInsertNode is NULL."));
}

// The undo takes out that very node: an equal copy, or a node elsewhere,
// is left alone.
TEST_F(AdapterDomNode, RemoveChildNodeGoesByIdentity) {
    // The names repeat on purpose. With the created child the root holds x, y, x, x, so a removal
    // by name or by equal content could take the first or the third child instead of the fourth.
    auto root = load("<cmd><x/><y/><x/></cmd>");
    unsigned int code = 99;
    auto first = wrap(root->GetFirstChildOnNode(&code));
    auto last = wrap(root->GetLastChildOnNode(&code));
    void* equalCopy = root->CreateElementOnNode("x", nullptr, nullptr, 0, &code);  // a fourth child
    auto added = wrap(equalCopy);
    root->RemoveChildNode(added->GetNodePtr());
    void* list = nullptr;
    ASSERT_EQ(root->GetAllChildElementNodes(&list), 0u);
    CZorvik_DomNodeList children;
    children.InitializeWrapper(list);
    EXPECT_EQ(children.NodesCount(&code), 3u);
    auto third = wrap(children.GetNodeAtIndex(2, &code));
    // The third child is still the node that was last before the addition, so it was the added one
    // that went.
    EXPECT_EQ(third->GetNodePtr(), last->GetNodePtr());
    // Not a child: nothing happens.
    auto other = wrap(added->CreateElementOnNode("z", nullptr, nullptr, 0, &code));
    // This node was created under the element already taken out, so it has a parent, but not this
    // root.
    root->RemoveChildNode(other->GetNodePtr());
    EXPECT_EQ(children.NodesCount(&code), 3u);
    EXPECT_EQ(nameOf(*first), "x");
}

TEST_F(AdapterDomNode, NodeList) {
    CZorvik_DomNodeList empty;
    EXPECT_FALSE(empty.InitializeWrapper(nullptr));
    EXPECT_TRUE(log_.has('e', "pNodeList is NULL."));
    unsigned int code = 99;
    // A count of 0 is also the failure value, so only the code tells a list that was never set
    // from an empty one.
    EXPECT_EQ(empty.NodesCount(&code), 0u);
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(log_.has('e', "m_pXMLNodeList is NULL."));
    EXPECT_EQ(empty.NodesCount(nullptr), 0u);
    EXPECT_EQ(empty.GetNodeAtIndex(0, nullptr), nullptr);

    auto root = load("<cmd><a/><b/></cmd>");
    void* list = nullptr;
    // A name that matches nothing is a success with an empty list, not an error and not a null
    // list.
    ASSERT_EQ(root->GetChildElementNodesForName("none", &list), 0u);
    {
        // The block ends this wrapper before the variable list is used for the next result.
        CZorvik_DomNodeList none;
        ASSERT_TRUE(none.InitializeWrapper(list));
        EXPECT_EQ(none.NodesCount(&code), 0u);
        EXPECT_EQ(code, 0u);
        // In an empty list even index 0 is out of range, and gives null with code 1.
        EXPECT_EQ(none.GetNodeAtIndex(0, &code), nullptr);
        EXPECT_EQ(code, 1u);
        EXPECT_TRUE(log_.has('e', "Invalid parameter index."));
    }
    ASSERT_EQ(root->GetAllChildElementNodes(&list), 0u);
    CZorvik_DomNodeList children;
    ASSERT_TRUE(children.InitializeWrapper(list));
    // Each call adds a reference of its own.
    void* once = children.GetNodeAtIndex(1, &code);
    void* twice = children.GetNodeAtIndex(1, &code);
    // Both calls return the same handle, so two references rest on one pointer and each needs its
    // own release.
    EXPECT_EQ(once, twice);
    ReleaseXMLNode(once);
    ReleaseXMLNode(twice);
    ReleaseXMLNode(nullptr);
    // A bare array is given up without a wrapper.
    ASSERT_EQ(root->GetAllChildElementNodes(&list), 0u);
    // No wrapper was made for this array, so the test has to release it itself; a null list is
    // accepted as well.
    ReleaseXMLNodeList(list);
    ReleaseXMLNodeList(nullptr);
}

TEST_F(AdapterDomNode, DocumentSelection) {
    CZorvik_DomDoc none;
    void* list = nullptr;
    EXPECT_EQ(none.SelectNodesByXpath("/cmd", &list), 1u);
    EXPECT_TRUE(log_.has('e', "m_pXMLdata is NULL."));
    EXPECT_EQ(none.SelectNodesByXpath("/cmd", nullptr), 1u);

    // The returned wrapper is dropped at once; only the document left in doc_ is needed.
    load("<cmd><a id=\"1\"/><a id=\"2\">t</a><a/></cmd>");
    // The third a has no id, so //@id finds two. Text nodes and the document node are not handed
    // out: those paths succeed with an empty list, and their kind is never compared.
    const struct {
        const char* xpath;
        unsigned long count;
        int kind;
    } cases[] = {{"/cmd/a", 3, 2}, {"//@id", 2, 3}, {"//text()", 0, 0}, {"/", 0, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(doc_.SelectNodesByXpath(c.xpath, &list), 0u) << c.xpath;
        CZorvik_DomNodeList found;
        found.InitializeWrapper(list);
        unsigned int code = 99;
        EXPECT_EQ(found.NodesCount(&code), c.count) << c.xpath;
        if (c.count > 0) {
            void* node = found.GetNodeAtIndex(0, &code);
            EXPECT_TRUE(zorvik_domcomm::IsNodeType(c.kind, node));
            // The handle from GetNodeAtIndex carries its own reference and is not wrapped here, so
            // it is released by hand.
            ReleaseXMLNode(node);
        }
    }
    // The last pass left a value here; clearing it lets the check below show that the failed call
    // stored nothing. The path fails because its bracket is never closed.
    list = nullptr;
    EXPECT_EQ(doc_.SelectNodesByXpath("/cmd[", &list), 1u);
    EXPECT_EQ(list, nullptr);
}

}  // namespace
