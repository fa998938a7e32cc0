// The tree operations the adapter relies on: kinds, names, navigation by
// index and sibling, values, copies and edits by index, attributes and
// namespace declarations, and refusals that leave the tree unchanged.
#include "engine_test_support.h"

namespace enginetest {
namespace {

// The tests address the children of cmd by number: 0 is the text t1, 1 the element x, 2 the
// comment, 3 the instruction, 4 the CDATA section, 5 p:y and 6 the text t2. There are no blanks
// between them, so a change to this text shifts those numbers.
const char kDocument[] =
    "<?xml version=\"1.0\"?><!DOCTYPE cmd><!--lead--><cmd xmlns:p=\"urn:p\" a=\"1\">"
    "t1<x>in x</x><!--c--><?pi data?><![CDATA[cd]]><p:y p:b=\"2\"/>t2</cmd>";

// Gives elements by name and other children by their string value. On the way it checks that each
// child reports its own position and this parent, so every comparison made through it also tests
// those links after an edit.
std::vector<std::string> childNames(const Node& parent) {
    std::vector<std::string> names;
    for (size_t i = 0; i < parent.childCount(); ++i) {
        const Node* child = parent.childAtIndex(i);
        names.push_back(child->kind() == Kind::Element ? nameOf(*child) : textOf(*child));
        EXPECT_EQ(child->index(), i);
        EXPECT_EQ(child->parent(), &parent);
    }
    return names;
}

// Needs a document that loaded and has a root, as neither is checked. The reference does not keep
// the element alive; the caller's document has to.
Element& rootOf(const Ref<Document>& document) { return *document->rootElement(); }

TEST(EngineTree, KindsAndNames) {
    Ref<Document> document = load(kDocument);
    Element& root = rootOf(document);
    struct Case {
        const Node* node;
        int kind;
        std::string name;
    };
    // "(none)" is what nameOf gives for the nodes without a name here: the document, the texts and
    // the comment. The last row covers kindNumber on a null pointer.
    const Case cases[] = {
        {document.get(), 1, "(none)"},
        {&root, 2, "cmd"},
        {root.attributes()[0], 3, "a"},
        {root.namespaces()[0], 4, "p"},
        {root.childAtIndex(0), 7, "(none)"},
        {root.childAtIndex(2), 6, "(none)"},
        {root.childAtIndex(3), 5, "pi"},
        {root.childAtIndex(4), 7, "(none)"},
        {root.childAtIndex(5), 2, "p:y"},
        {root.childAtIndex(5)->asElement()->attributes()[0], 3, "p:b"},
        {document->dtd(), 8, "cmd"},
        {nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kindNumber(c.node), c.kind) << c.name;
        // nameOf takes a reference, so the null row is checked for its number only.
        if (c.node != nullptr) {
            EXPECT_EQ(nameOf(*c.node), c.name);
        }
    }
    // Plain text and CDATA share the number 7 above; this flag is what tells them apart.
    EXPECT_TRUE(root.childAtIndex(4)->isCData());
    EXPECT_FALSE(root.childAtIndex(0)->isCData());
    EXPECT_EQ(textOf(*root.namespaces()[0]), "urn:p");
    EXPECT_EQ(textOf(*root.childAtIndex(3)), "data");
}

TEST(EngineTree, ChildrenInDocumentOrderWithSiblingsOfAnyKind) {
    Ref<Document> document = load(kDocument);
    Element& root = rootOf(document);
    EXPECT_EQ(childNames(root),
              (std::vector<std::string>{"t1", "x", "c", "data", "cd", "p:y", "t2"}));
    EXPECT_EQ(childNames(*document), (std::vector<std::string>{"lead", "cmd"}));
    // There are seven children, so 7 is the first index past the end, and asking for it yields
    // null.
    EXPECT_EQ(root.childAtIndex(7), nullptr);
    EXPECT_EQ(root.childAtIndex(1)->previousSibling(), root.childAtIndex(0));
    EXPECT_EQ(root.childAtIndex(1)->nextSibling(), root.childAtIndex(2));
    EXPECT_EQ(root.childAtIndex(0)->previousSibling(), nullptr);
    EXPECT_EQ(root.childAtIndex(6)->nextSibling(), nullptr);
    EXPECT_EQ(root.parent(), document.get());
    EXPECT_EQ(document->parent(), nullptr);
    const Node* attribute = root.attributes()[0];
    EXPECT_EQ(attribute->parent(), &root);
    EXPECT_EQ(attribute->nextSibling(), nullptr);
    EXPECT_EQ(attribute->previousSibling(), nullptr);
    EXPECT_EQ(document->childCount(), 2u);  // the DTD is no child
}

TEST(EngineTree, StringValues) {
    Ref<Document> document = load(kDocument);
    Element& root = rootOf(document);
    // The value joins the text below the element in document order: "t1", "in x" from inside x,
    // "cd" from the CDATA section and "t2". The empty p:y adds nothing.
    EXPECT_EQ(textOf(root), "t1in xcdt2");  // comments and instructions hold no text
    EXPECT_EQ(textOf(*document), "t1in xcdt2");
    EXPECT_EQ(textOf(*root.attributes()[0]), "1");

    // Setting the value below throws out the old children. This reference keeps x alive so that
    // its cleared parent can still be read.
    Ref<Node> x = Ref<Node>::retain(root.childAtIndex(1));
    ASSERT_TRUE(root.setStringValue("only"));
    EXPECT_EQ(root.childCount(), 1u);
    EXPECT_EQ(root.childAtIndex(0)->kind(), Kind::Text);
    EXPECT_FALSE(root.childAtIndex(0)->isCData());
    EXPECT_EQ(textOf(root), "only");
    EXPECT_EQ(root.attributes().size(), 1u);  // attributes are no content
    EXPECT_EQ(x->parent(), nullptr);

    ASSERT_TRUE(root.attributes()[0]->setStringValue("v"));
    ASSERT_TRUE(root.namespaces()[0]->setStringValue("urn:q"));
    // The lookup by prefix sees the new value of the declaration at once.
    EXPECT_EQ(*root.namespaceURIForPrefix("p"), "urn:q");
    // An empty string still leaves one child, a text node without characters, rather than an empty
    // child list.
    ASSERT_TRUE(root.setStringValue(""));
    EXPECT_EQ(root.childCount(), 1u);
    EXPECT_EQ(textOf(root), "");
    EXPECT_FALSE(document->setStringValue("no"));
}

TEST(EngineTree, CopyIsDeepParentlessAndIndependent) {
    Ref<Document> document = load(kDocument);
    Element& root = rootOf(document);
    Ref<Node> copy = root.copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parent(), nullptr);
    Element& copied = *copy->asElement();
    EXPECT_EQ(childNames(copied), childNames(root));
    EXPECT_TRUE(copied.childAtIndex(4)->isCData());
    // The attributes of the copy have to point at the copy; a parent left at the original would
    // tie the two trees together.
    EXPECT_EQ(copied.attributes()[0]->parent(), &copied);
    EXPECT_EQ(*copied.namespaceURIForPrefix("p"), "urn:p");

    // Both edits go to the copy, and the two checks after them read the original, which would show
    // the changes if any node were shared.
    ASSERT_TRUE(copied.childAtIndex(1)->setStringValue("changed"));
    copied.removeAttributeForName("a");
    EXPECT_EQ(textOf(*root.childAtIndex(1)), "in x");
    EXPECT_NE(root.attributeForName("a"), nullptr);

    // The source attribute belongs to root, but its copy starts without an owner.
    Ref<Node> attribute = root.attributes()[0]->copy();
    EXPECT_EQ(attribute->parent(), nullptr);
    EXPECT_EQ(nameOf(*attribute), "a");

    Ref<Node> whole = document->copy();
    ASSERT_TRUE(whole);
    EXPECT_EQ(serialized(*whole->asDocument()), serialized(*document));
}

TEST(EngineTree, EditsByIndex) {
    Ref<Document> document = load("<cmd><a/><b/><c/></cmd>");
    Element& root = rootOf(document);
    Ref<Element> first = elementWithName("first");
    Ref<Element> middle = elementWithName("middle");
    Ref<Element> last = elementWithName("last");
    ASSERT_TRUE(root.insertChild(first.get(), 0));
    // An index refers to the list as it stands at the call: after the first insertion it is first,
    // a, b, c, so 2 puts middle in front of b. An index equal to the child count appends.
    ASSERT_TRUE(root.insertChild(middle.get(), 2));
    ASSERT_TRUE(root.insertChild(last.get(), root.childCount()));
    EXPECT_EQ(childNames(root),
              (std::vector<std::string>{"first", "a", "middle", "b", "c", "last"}));

    Ref<Element> replacement = elementWithName("r");
    // Index 3 is b by now. The reference outlives the replacement, so that b can be asked for its
    // parent and index afterwards; a node without a parent reports index 0.
    Ref<Node> b = Ref<Node>::retain(root.childAtIndex(3));
    ASSERT_TRUE(root.replaceChildAtIndex(3, replacement.get()));
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(b->index(), 0u);
    ASSERT_TRUE(root.removeChildAtIndex(0));
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"a", "middle", "r", "c", "last"}));
    middle->detach();
    middle->detach();  // nothing more happens
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"a", "r", "c", "last"}));
    ASSERT_TRUE(root.addChild(middle.get()));
    // Once detached, a node can be added again. Four children were left, so middle comes back as
    // the fifth, at index 4.
    EXPECT_EQ(middle->index(), 4u);
}

// A refused call changes nothing: the names stay as they were.
TEST(EngineTree, RefusedEditsChangeNothing) {
    Ref<Document> document = load("<cmd><a><b/></a></cmd>");
    Element& root = rootOf(document);
    Element& a = *root.childAtIndex(0)->asElement();
    Element& b = *a.childAtIndex(0)->asElement();
    Ref<Element> loose = elementWithName("loose");
    Ref<Node> attribute = attributeWithName("x", "1");
    Ref<Node> declaration = namespaceWithName("p", "urn:p");
    Ref<Node> text = newText("t", false);
    Ref<Document> other = documentWithRootElement(nullptr);
    // Taken before the refused calls and compared at the end, after a has been taken out and put
    // back.
    const std::vector<std::string> before = childNames(root);

    // root has one child, so 0 and 1 are valid places to insert, while replacing and removing
    // accept only 0.
    EXPECT_FALSE(root.insertChild(loose.get(), 2));          // past the end
    EXPECT_FALSE(root.replaceChildAtIndex(1, loose.get()));  // no such child
    EXPECT_FALSE(root.removeChildAtIndex(1));
    EXPECT_FALSE(root.addChild(&b));  // has a parent
    EXPECT_FALSE(root.addChild(nullptr));
    EXPECT_FALSE(root.addChild(other.get()));  // a document
    EXPECT_FALSE(root.addChild(attribute.get()));
    EXPECT_FALSE(root.addChild(declaration.get()));
    EXPECT_FALSE(document->addChild(loose.get()));  // a second root
    EXPECT_FALSE(document->addChild(text.get()));   // text beside the root
    EXPECT_FALSE(loose->addChild(loose.get()));     // itself
    EXPECT_FALSE(a.addAttribute(loose.get()));
    EXPECT_FALSE(a.addAttribute(declaration.get()));
    EXPECT_FALSE(a.addNamespace(attribute.get()));
    // This call has to succeed: it gives the attribute an owner, which is the ground for the
    // refusal on the next line.
    ASSERT_TRUE(a.addAttribute(attribute.get()));
    EXPECT_FALSE(b.addAttribute(attribute.get()));  // already has an element

    // A subtree cannot go into its own descendant.
    Ref<Node> detached = Ref<Node>::retain(&a);
    // While a still had a parent, adding it anywhere would be refused for that reason alone.
    // Detached, it leaves only the cycle as the ground: b is a child of a. The reference taken
    // above keeps a, and b within it, alive meanwhile.
    a.detach();
    EXPECT_FALSE(b.addChild(&a));
    EXPECT_EQ(a.childCount(), 1u);
    EXPECT_EQ(b.childCount(), 0u);
    EXPECT_TRUE(root.addChild(&a));
    EXPECT_EQ(childNames(root), before);
    EXPECT_EQ(loose->childCount(), 0u);
}

TEST(EngineTree, AttributesAndNamespaces) {
    Ref<Element> element = elementWithName("e");
    for (const char* name : {"x", "y", "p:z"}) {
        Ref<Node> attribute = attributeWithName(name, name);
        ASSERT_TRUE(element->addAttribute(attribute.get()));
    }
    Ref<Node> again = attributeWithName("y", "new");
    // An attribute of a name already present takes over the old one's position, so y stays at
    // index 1 and the count at three.
    ASSERT_TRUE(element->addAttribute(again.get()));  // gives way in its place
    ASSERT_EQ(element->attributes().size(), 3u);
    EXPECT_EQ(element->attributes()[1], again.get());
    EXPECT_EQ(again->index(), 1u);
    element->removeAttributeForName("absent");
    // With x gone the others move up, y to index 0 and p:z to 1, and their stored positions have
    // to follow.
    element->removeAttributeForName("x");
    ASSERT_EQ(element->attributes().size(), 2u);
    EXPECT_EQ(nameOf(*element->attributes()[0]), "y");
    EXPECT_EQ(element->attributes()[1]->index(), 1u);

    Ref<Node> defaultNamespace = namespaceWithName("", "urn:d");
    Ref<Node> p = namespaceWithName("p", "urn:p");
    Ref<Node> p2 = namespaceWithName("p", "urn:p2");
    ASSERT_TRUE(element->addNamespace(defaultNamespace.get()));
    ASSERT_TRUE(element->addNamespace(p.get()));
    // A second declaration of the prefix p replaces the first, which leaves two in the list and p
    // without a parent.
    ASSERT_TRUE(element->addNamespace(p2.get()));
    EXPECT_EQ(element->namespaces().size(), 2u);
    EXPECT_EQ(p->parent(), nullptr);
    EXPECT_EQ(nameOf(*defaultNamespace), "");

    Ref<Element> child = elementWithName("child");
    ASSERT_TRUE(element->addChild(child.get()));
    // child declares nothing itself, so the lookup climbs to its parent. The empty prefix stands
    // for the default namespace, and a prefix declared nowhere gives nullopt.
    EXPECT_EQ(*child->namespaceURIForPrefix(""), "urn:d");
    EXPECT_EQ(*child->namespaceURIForPrefix("p"), "urn:p2");
    EXPECT_EQ(child->namespaceURIForPrefix("q"), std::nullopt);
    // Removing the replacement does not bring back the declaration it displaced, so p is unbound
    // afterwards.
    p2->detach();
    EXPECT_EQ(child->namespaceURIForPrefix("p"), std::nullopt);
}

// Lists of zero, one and a few nodes are kept in different ways: each step
// across those sizes keeps order, indices and parents.
TEST(EngineTree, ListsKeepOrderAcrossTheirSizes) {
    Ref<Element> parent = elementWithName("p");
    Ref<Element> a = elementWithName("a");
    Ref<Element> b = elementWithName("b");
    Ref<Element> c = elementWithName("c");
    using Names = std::vector<std::string>;
    ASSERT_TRUE(parent->addChild(b.get()));
    EXPECT_EQ(childNames(*parent), Names({"b"}));
    ASSERT_TRUE(parent->insertChild(a.get(), 0));
    EXPECT_EQ(childNames(*parent), Names({"a", "b"}));
    ASSERT_TRUE(parent->removeChildAtIndex(0));
    EXPECT_EQ(childNames(*parent), Names({"b"}));
    ASSERT_TRUE(parent->addChild(a.get()));
    // The list is b, a at this point, and index 1 places c between them.
    ASSERT_TRUE(parent->insertChild(c.get(), 1));
    EXPECT_EQ(childNames(*parent), Names({"b", "c", "a"}));
    // Both calls use index 1: the first takes out c, a moves up into its place, and the second
    // takes out a.
    ASSERT_TRUE(parent->removeChildAtIndex(1));
    ASSERT_TRUE(parent->removeChildAtIndex(1));
    EXPECT_EQ(childNames(*parent), Names({"b"}));
    // Replacing frees b from its parent, which is what allows it to be added again two steps
    // below.
    ASSERT_TRUE(parent->replaceChildAtIndex(0, c.get()));
    EXPECT_EQ(childNames(*parent), Names({"c"}));
    ASSERT_TRUE(parent->addChild(b.get()));
    ASSERT_TRUE(parent->setStringValue("text"));
    EXPECT_EQ(childNames(*parent), Names({"text"}));
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(c->parent(), nullptr);

    // Declarations and attributes share one store: edits of one list leave
    // the other as it was.
    auto names = [](NodeSpan list) {
        // Renders a list as name=value pairs and checks that each node's index counts within its
        // own list, not across declarations and attributes together.
        Names out;
        for (size_t i = 0; i < list.size(); ++i) {
            out.push_back(nameOf(*list[i]) + "=" + textOf(*list[i]));
            EXPECT_EQ(list[i]->index(), i);
        }
        return out;
    };
    // Holds a reference to each node made by the two helpers below until the test ends.
    std::vector<Ref<Node>> held;
    auto attribute = [&](const char* name, const char* value) {
        held.push_back(attributeWithName(name, value));
        return parent->addAttribute(held.back().get());
    };
    auto declaration = [&](const char* prefix, const char* uri) {
        held.push_back(namespaceWithName(prefix, uri));
        return parent->addNamespace(held.back().get());
    };
    ASSERT_TRUE(attribute("x", "1"));
    ASSERT_TRUE(attribute("y", "2"));
    ASSERT_TRUE(declaration("p", "urn:p"));
    ASSERT_TRUE(attribute("z", "3"));
    ASSERT_TRUE(declaration("q", "urn:q"));
    // The prefix p is declared already, so this takes the first position and q stays second. The
    // calls alternate between the two kinds so that each list grows while the other has entries.
    ASSERT_TRUE(declaration("p", "urn:p2"));
    EXPECT_EQ(names(parent->namespaces()), Names({"p=urn:p2", "q=urn:q"}));
    EXPECT_EQ(names(parent->attributes()), Names({"x=1", "y=2", "z=3"}));
    parent->namespaces()[0]->detach();
    parent->removeAttributeForName("y");
    EXPECT_EQ(names(parent->namespaces()), Names({"q=urn:q"}));
    EXPECT_EQ(names(parent->attributes()), Names({"x=1", "z=3"}));
    // Copied after the removals, so the copy has to reproduce the lists as they are now, not as
    // they were first filled.
    Ref<Node> copied = parent->copy();
    EXPECT_EQ(names(copied->asElement()->namespaces()), Names({"q=urn:q"}));
    EXPECT_EQ(names(copied->asElement()->attributes()), Names({"x=1", "z=3"}));
}

TEST(EngineTree, NewNodesNeedXmlNames) {
    for (const char* name : {"cmd", "p:item", "a.b-c_d", "\xE6\x97\xA5\xE6\x9C\xAC", "_x"})
        EXPECT_TRUE(elementWithName(name)) << name;
    // Refusal shows as an empty reference. A digit or a hyphen is refused as the first character
    // only: "-a" fails here, while "a.b-c_d" passes above.
    for (const char* name : {"", "a b", "1a", "<x>", "a>b", "a\"b", "-a"}) {
        EXPECT_FALSE(elementWithName(name)) << name;
        EXPECT_FALSE(attributeWithName(name, "v")) << name;
    }
    // The explicit length of 3 carries the zero byte into the string; built from a plain literal,
    // the name would end at "a" and be accepted.
    EXPECT_FALSE(elementWithName(std::string("a\0b", 3)));
    // An empty prefix is valid here, as it makes a default namespace declaration, whereas an empty
    // element or attribute name is refused.
    EXPECT_TRUE(namespaceWithName("", "urn:x"));
    EXPECT_FALSE(namespaceWithName("a:b", "urn:x"));
    EXPECT_TRUE(newText("", true)->isCData());
}

TEST(EngineTree, DocumentAroundARoot) {
    Ref<Element> root = elementWithName("cmd");
    Ref<Document> document = documentWithRootElement(root.get());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->rootElement(), root.get());
    EXPECT_EQ(document->version(), "1.0");
    // The root has a parent already, so no second document is made around it and the first keeps
    // it.
    EXPECT_FALSE(documentWithRootElement(root.get()));  // already in a document
    Ref<Document> empty = documentWithRootElement(nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->rootElement(), nullptr);
    // Detaching leaves the document without a root and the element free, so the document made
    // without a root can take it.
    root->detach();
    EXPECT_EQ(document->rootElement(), nullptr);
    EXPECT_TRUE(empty->addChild(root.get()));
}

// Appending, walking by sibling and asking for indexes stay linear.
TEST(EngineTree, ManyChildren) {
    Ref<Element> parent = elementWithName("list");
    // If each append or index lookup walked the list, 100,000 children would cost about five
    // billion steps, which would show as a test that hardly ends.
    for (int i = 0; i < 100000; ++i) {
        // This reference goes at the end of each round; from then on the parent's list is what
        // keeps the child alive.
        Ref<Element> child = elementWithName("item");
        ASSERT_TRUE(parent->addChild(child.get()));
    }
    size_t count = 0;
    for (const Node* child = parent->childAtIndex(0); child != nullptr;
         child = child->nextSibling()) {
        // ASSERT rather than EXPECT, so that one wrong index ends the test instead of printing up
        // to 100,000 failures.
        ASSERT_EQ(child->index(), count);
        ++count;
    }
    EXPECT_EQ(count, 100000u);
    // Removes from the end, where no later sibling has to be renumbered, and leaves 100,000 -
    // 1,000 = 99,000 children.
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_TRUE(parent->removeChildAtIndex(parent->childCount() - 1));
    EXPECT_EQ(parent->childCount(), 99000u);
}

}  // namespace
}  // namespace enginetest
