// The document's edit generation: every change of the tree or of the
// declaration moves it on, whatever the node that changed, and nothing
// else does; nodes that leave a document, move to another or outlive it
// take no part in it any more. The XPath view and the text a size query
// keeps rely on it.
#include <functional>

#include "engine_test_support.h"
#include "engine/tree_walk.h"
#include "engine/xpath.h"

namespace enginetest {
namespace {

const char kDocument[] =
    "<cmd xmlns:p=\"urn:p\" a=\"1\"><x b=\"2\">text<y/></x><!--c--><?pi d?><z/></cmd>";

struct Edit {
    const char* name;
    std::function<bool(Document&, Element& root)> apply;
};

Element& child(Element& parent, size_t index) { return *parent.childAtIndex(index)->asElement(); }

// Each mutation the engine offers, on the document, the root, a deeper
// element, a leaf, an attribute and a namespace declaration.
const Edit kEdits[] = {
    {"addChild",
     [](Document&, Element& root) {
         Ref<Element> node = elementWithName("n");
         return root.addChild(node.get());
     }},
    {"insertChild deep",
     [](Document&, Element& root) {
         Ref<Node> node = newText("t", false);
         return child(root, 0).insertChild(node.get(), 1);
     }},
    {"replaceChildAtIndex",
     [](Document&, Element& root) {
         Ref<Node> node = newText("t", true);
         return root.replaceChildAtIndex(1, node.get());
     }},
    {"removeChildAtIndex", [](Document&, Element& root) { return root.removeChildAtIndex(2); }},
    {"detach deep",
     [](Document&, Element& root) {
         child(child(root, 0), 1).detach();
         return true;
     }},
    {"detach attribute",
     [](Document&, Element& root) {
         root.attributes()[0]->detach();
         return true;
     }},
    {"element setStringValue",
     [](Document&, Element& root) { return child(root, 0).setStringValue("new"); }},
    {"text setStringValue",
     [](Document&, Element& root) {
         return child(root, 0).childAtIndex(0)->setStringValue("new");
     }},
    {"comment setStringValue",
     [](Document&, Element& root) { return root.childAtIndex(1)->setStringValue("new"); }},
    {"attribute setStringValue",
     [](Document&, Element& root) { return child(root, 0).attributes()[0]->setStringValue("3"); }},
    {"namespace setStringValue",
     [](Document&, Element& root) { return root.namespaces()[0]->setStringValue("urn:q"); }},
    {"addAttribute",
     [](Document&, Element& root) {
         Ref<Node> attribute = attributeWithName("a", "replaced");
         return child(root, 3).addAttribute(attribute.get()) &&
                root.addAttribute(attribute->copy().get());
     }},
    {"removeAttributeForName",
     [](Document&, Element& root) {
         root.removeAttributeForName("a");
         return true;
     }},
    {"addNamespace",
     [](Document&, Element& root) {
         Ref<Node> declaration = namespaceWithName("q", "urn:q");
         return child(root, 0).addNamespace(declaration.get());
     }},
    {"document replaces its root",
     [](Document& document, Element&) {
         Ref<Element> root = elementWithName("other");
         return document.replaceChildAtIndex(0, root.get());
     }},
    {"setVersion", [](Document& document, Element&) { return document.setVersion("1.1"); }},
    {"setCharacterEncoding",
     [](Document& document, Element&) { return document.setCharacterEncoding("UTF-8"); }},
    {"setStandalone",
     [](Document& document, Element&) {
         document.setStandalone(true);
         return true;
     }},
    {"setDTD",
     [](Document& document, Element&) {
         document.setDTD(Ref<LeafNode>());
         return true;
     }},
    // Both change what the writer writes: the DOCTYPE's place, the indentation.
    {"setDTDPosition",
     [](Document& document, Element&) {
         document.setDTDPosition(1);
         return true;
     }},
    {"setTextContentElements",
     [](Document& document, Element&) {
         document.setTextContentElements({"x"});
         return true;
     }},
};

TEST(EngineEditGeneration, EveryMutationMovesItOn) {
    for (const Edit& edit : kEdits) {
        Ref<Document> document = load(kDocument);
        const std::uint64_t before = document->editGeneration();
        ASSERT_TRUE(edit.apply(*document, *document->rootElement())) << edit.name;
        EXPECT_GT(document->editGeneration(), before) << edit.name;
    }
}

// Reading, copying, serializing and querying change nothing.
TEST(EngineEditGeneration, ReadingLeavesItAlone) {
    Ref<Document> document = load(kDocument);
    const std::uint64_t before = document->editGeneration();
    Element& root = *document->rootElement();
    std::string text;
    ASSERT_TRUE(root.stringValue(text));
    Ref<Node> copied = document->copy();
    ASSERT_TRUE(copied);
    serialized(*document);
    std::vector<Ref<Node>> nodes;
    long error = 0;
    ASSERT_TRUE(nodesForXPath(root, "//y | //@b", nodes, error));
    ASSERT_TRUE(nodesForXPath(root, "x", nodes, error));
    EXPECT_EQ(document->editGeneration(), before);
    // The copy is a document of its own: editing it leaves this one alone.
    ASSERT_TRUE(copied->asDocument()->rootElement()->setStringValue("copy"));
    EXPECT_EQ(document->editGeneration(), before);
}

// A refused edit changes nothing, the generation included.
TEST(EngineEditGeneration, RefusedEditsLeaveItAlone) {
    Ref<Document> document = load(kDocument);
    Element& root = *document->rootElement();
    const std::uint64_t before = document->editGeneration();
    Ref<Element> second = elementWithName("second");
    EXPECT_FALSE(document->addChild(second.get()));
    EXPECT_FALSE(root.insertChild(second.get(), 99));
    EXPECT_FALSE(root.removeChildAtIndex(99));
    EXPECT_FALSE(root.addChild(document.get()));
    EXPECT_FALSE(root.childAtIndex(0)->asElement()->addChild(&root));
    EXPECT_FALSE(document->setStringValue("x"));
    EXPECT_EQ(document->editGeneration(), before);
}

// A subtree taken out of the document is no part of it: its edits move no
// generation, until it is put into a document, whose generation it then moves.
TEST(EngineEditGeneration, NodesFollowTheDocumentTheyAreIn) {
    Ref<Document> first = load(kDocument);
    Ref<Document> second = load("<cmd/>");
    Ref<Node> taken = Ref<Node>::retain(first->rootElement()->childAtIndex(0));
    taken->detach();
    Node& deep = *taken->childAtIndex(1);
    Node& attribute = *taken->asElement()->attributes()[0];
    const std::uint64_t firstBefore = first->editGeneration();
    const std::uint64_t secondBefore = second->editGeneration();
    ASSERT_TRUE(deep.setStringValue("alone"));
    ASSERT_TRUE(attribute.setStringValue("alone"));
    EXPECT_EQ(first->editGeneration(), firstBefore);

    ASSERT_TRUE(second->rootElement()->addChild(taken.get()));
    const std::uint64_t secondAfterMove = second->editGeneration();
    EXPECT_GT(secondAfterMove, secondBefore);
    ASSERT_TRUE(deep.setStringValue("moved"));
    ASSERT_TRUE(attribute.setStringValue("moved"));
    EXPECT_GT(second->editGeneration(), secondAfterMove);
    EXPECT_EQ(first->editGeneration(), firstBefore);
}

// Nodes that outlive their document are edited safely (memcheck and the
// address sanitizer watch that nothing reaches the freed document).
TEST(EngineEditGeneration, NodesOutliveTheirDocument) {
    Ref<Document> document = load(kDocument);
    Ref<Node> x = Ref<Node>::retain(document->rootElement()->childAtIndex(0));
    Ref<Node> y = Ref<Node>::retain(x->childAtIndex(1));
    Ref<Node> attribute = Ref<Node>::retain(document->rootElement()->attributes()[0]);
    document = Ref<Document>();
    EXPECT_EQ(x->parent(), nullptr);
    ASSERT_TRUE(y->setStringValue("after"));
    ASSERT_TRUE(attribute->setStringValue("after"));
    Ref<Element> added = elementWithName("added");
    ASSERT_TRUE(x->asElement()->addChild(added.get()));
    ASSERT_TRUE(x->asElement()->removeChildAtIndex(0));
    Ref<Document> again = documentWithRootElement(x->asElement());
    ASSERT_TRUE(again);
    const std::uint64_t before = again->editGeneration();
    ASSERT_TRUE(y->setStringValue("in the new one"));
    EXPECT_GT(again->editGeneration(), before);
}

// What a query over every node gives, read off the tree by a walk.
std::string listing(const Document& document) {
    std::string text;
    walkSubtree(
        document,
        [&text](const Node& node) {
            if (node.kind() == Kind::ProcessingInstruction || node.kind() == Kind::Document) return;
            text += nameOf(node) + "=" + textOf(node) + ",";
            if (const Element* element = node.asElement()) {
                for (const Node* attribute : element->attributes())
                    text += nameOf(*attribute) + "=" + textOf(*attribute) + ",";
            }
        },
        [](const Node&) {});
    return text;
}

std::string listing(const std::vector<Ref<Node>>& nodes) {
    std::string text;
    for (const Ref<Node>& node : nodes) text += nameOf(*node) + "=" + textOf(*node) + ",";
    return text;
}

// Each query sees the tree as it is, whatever queries ran before an edit.
TEST(EngineEditGeneration, QueriesFollowIt) {
    const char kEverything[] = "//* | //@* | //text() | //comment()";
    Ref<Document> document = load(kDocument);
    std::vector<Ref<Node>> nodes;
    long error = 0;
    ASSERT_TRUE(nodesForXPath(*document, kEverything, nodes, error));
    EXPECT_EQ(listing(nodes), listing(*document));
    ASSERT_TRUE(nodesForXPath(*document->rootElement(), "//y", nodes, error));
    for (const Edit& edit : kEdits) {
        Ref<Document> edited = load(kDocument);
        ASSERT_TRUE(nodesForXPath(*edited, kEverything, nodes, error));
        ASSERT_TRUE(edit.apply(*edited, *edited->rootElement())) << edit.name;
        ASSERT_TRUE(nodesForXPath(*edited, kEverything, nodes, error));
        EXPECT_EQ(listing(nodes), listing(*edited)) << edit.name;
    }
}

}  // namespace
}  // namespace enginetest
