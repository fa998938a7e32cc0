// A node lives while anything references it, in every order of release.
// These tests run under valgrind and the sanitizers as well: there, a node
// freed too early or never freed fails them.
#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "engine_test_support.h"
#include "engine/node_array.h"

namespace enginetest {
namespace {

// Each test loads a small document, takes counted references to some of its nodes, lets go of the
// document or cuts nodes out, and then reads what the references still hold. The tree hands out
// raw pointers that are good only while something keeps the node, so hold() has to turn them into
// references before the release. Assigning an empty Ref is how a test lets go. Two things are then
// checked: the link to a lost parent reads as null, and names, values and children of the held
// node are unchanged. The later tests repeat this on generated documents, with threads, edits and
// great depth.
const char kDocument[] =
    "<cmd xmlns:p=\"urn:p\"><group id=\"g\"><p:item p:n=\"1\">one</p:item><item>two</item>"
    "</group><tail/></cmd>";

// Adds a reference of its own to a borrowed pointer. The caller's pointer must still be alive at
// that moment, so a test calls this before it drops the document.
Ref<Node> hold(Node* node) { return Ref<Node>::retain(node); }

TEST(EngineLifetime, ChildOutlivesItsDocument) {
    Ref<Document> document = load(kDocument);
    // The chain of raw pointers runs through cmd and group, which only the document keeps alive.
    // Only p:item gets a reference, so both ancestors die on the next line.
    Ref<Node> item = hold(document->rootElement()->childAtIndex(0)->childAtIndex(0));
    document = Ref<Document>();
    // The dying parent has to clear the link in a child that survives it, or this would read freed
    // memory.
    EXPECT_EQ(item->parent(), nullptr);
    EXPECT_EQ(nameOf(*item), "p:item");
    EXPECT_EQ(textOf(*item), "one");
    // The reference to the element also keeps its attribute list and text child, although neither
    // is held here by itself.
    EXPECT_EQ(textOf(*item->asElement()->attributes()[0]), "1");
}

TEST(EngineLifetime, GrandchildOutlivesDetachedSubtree) {
    Ref<Document> document = load(kDocument);
    Ref<Node> group = hold(document->rootElement()->childAtIndex(0));
    // Both the subtree's top and one of its children are held, so the two can be released one
    // after the other.
    Ref<Node> second = hold(group->childAtIndex(1));
    group->detach();
    EXPECT_EQ(group->parent(), nullptr);
    EXPECT_EQ(document->rootElement()->childCount(), 1u);
    // After detach() the document no longer keeps group, so this was its last reference. Group
    // dies with its first item, while the second item survives because it is held.
    group = Ref<Node>();
    EXPECT_EQ(second->parent(), nullptr);
    EXPECT_EQ(textOf(*second), "two");
    // With group gone, tail has moved from index 1 to index 0.
    EXPECT_EQ(nameOf(*document->rootElement()->childAtIndex(0)), "tail");
}

TEST(EngineLifetime, UserOfANamespaceOutlivesItsDeclaration) {
    Ref<Document> document = load(kDocument);
    Ref<Node> item = hold(document->rootElement()->childAtIndex(0)->childAtIndex(0));
    // The item declares nothing itself: p is found by going up through group to cmd. This shows
    // that the lookup works before the ancestors go, so the nullopt below means something.
    ASSERT_NE(item->asElement()->namespaceURIForPrefix("p"), std::nullopt);
    document = Ref<Document>();  // the root that declared p goes with it
    EXPECT_EQ(item->asElement()->namespaceURIForPrefix("p"), std::nullopt);
    // The prefix is part of the stored name, so it stays readable when no declaration for it is in
    // reach. Copying must work in that state too.
    EXPECT_EQ(nameOf(*item), "p:item");
    Ref<Node> copy = item->copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(textOf(*copy), "one");
}

TEST(EngineLifetime, RemovedAttributeStaysWithItsHolder) {
    Ref<Document> document = load(kDocument);
    // A borrowed pointer, used only until the document is released below. The attribute alone is
    // held.
    Element* group = document->rootElement()->childAtIndex(0)->asElement();
    Ref<Node> id = hold(group->attributeForName("id"));
    group->removeAttributeForName("id");
    EXPECT_EQ(group->attributeForName("id"), nullptr);
    // A removed attribute forgets its element, just as a detached child does. The link must not
    // wait for the element's death.
    EXPECT_EQ(id->parent(), nullptr);
    document = Ref<Document>();
    EXPECT_EQ(textOf(*id), "g");
}

TEST(EngineLifetime, ReplacedAttributeStaysWithItsHolder) {
    Ref<Document> document = load(kDocument);
    Element* group = document->rootElement()->childAtIndex(0)->asElement();
    Ref<Node> old = hold(group->attributeForName("id"));
    Ref<Node> replacement = attributeWithName("id", "h");
    // The element already has an id, so adding a second one puts it in the place of the first. The
    // count stays at 1 and the old node is cut loose.
    ASSERT_TRUE(group->addAttribute(replacement.get()));
    EXPECT_EQ(group->attributes().size(), 1u);
    // Compares pointers, not text: the element has to keep the very node it was given and not a
    // copy of it.
    EXPECT_EQ(group->attributeForName("id"), replacement.get());
    EXPECT_EQ(old->parent(), nullptr);
    EXPECT_EQ(textOf(*old), "g");
}

// Every order in which four holders can let go of a document, its root, a
// grandchild and an attribute.
TEST(EngineLifetime, AnyOrderOfRelease) {
    // Must start sorted: next_permutation returns false once it wraps round to the sorted order,
    // so from here the loop sees all 4! = 24 orders. A different start would skip some.
    std::array<int, 4> order = {0, 1, 2, 3};
    do {
        Ref<Document> document = load(kDocument);
        // The numbers in order index this array: 0 is the document, 1 the root, 2 the second item
        // and 3 the id attribute of group.
        std::array<Ref<Node>, 4> holders = {
            hold(document.get()), hold(document->rootElement()),
            hold(document->rootElement()->childAtIndex(0)->childAtIndex(1)),
            hold(document->rootElement()->childAtIndex(0)->asElement()->attributes()[0])};
        // Without this the local reference would keep the whole tree alive through the round, and
        // the order of the four holders would not matter.
        document = Ref<Document>();
        for (int which : order) {
            holders[static_cast<size_t>(which)] = Ref<Node>();
            // Reads each remaining holder after every single release, so a node that went too
            // early with another is touched at once. For the order 3, 0, 1, 2 the item is read
            // last, when document and root are gone.
            for (const Ref<Node>& held : holders) {
                if (held) {
                    EXPECT_FALSE(nameOf(*held).empty());
                }
            }
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(EngineLifetime, ReplacedAndRemovedChildrenLiveWhileHeld) {
    Ref<Document> document = load(kDocument);
    Element* root = document->rootElement();
    Ref<Node> group = hold(root->childAtIndex(0));
    Ref<Node> tail = hold(root->childAtIndex(1));
    Ref<Element> fresh = elementWithName("fresh");
    // A replacement keeps the number of children, so index 1 still means tail in the next line.
    ASSERT_TRUE(root->replaceChildAtIndex(0, fresh.get()));
    ASSERT_TRUE(root->removeChildAtIndex(1));
    EXPECT_EQ(group->parent(), nullptr);
    EXPECT_EQ(tail->parent(), nullptr);
    document = Ref<Document>();
    // The root held fresh as a child and died with the document, so the link is cleared for a node
    // that was added later as well as for parsed ones.
    EXPECT_EQ(fresh->parent(), nullptr);
    // Being replaced takes group out of the root but leaves its own subtree whole.
    EXPECT_EQ(group->childCount(), 2u);
}

TEST(EngineLifetime, ChildrenReplacedByTextLiveWhileHeld) {
    Ref<Document> document = load(kDocument);
    Ref<Node> group = hold(document->rootElement()->childAtIndex(0));
    Ref<Node> item = hold(group->childAtIndex(0));
    // Setting the text of an element throws out its children and leaves the new text in their
    // place. The first item lives on because it is held; the second has no other holder.
    ASSERT_TRUE(group->setStringValue("plain"));
    EXPECT_EQ(item->parent(), nullptr);
    EXPECT_EQ(textOf(*group), "plain");
    EXPECT_EQ(textOf(*item), "one");
}

TEST(EngineLifetime, ArraysHoldTheirMembers) {
    Ref<Document> document = load(kDocument);
    // The array takes a reference for each entry, so the nodes appended below need no separate
    // hold().
    Ref<NodeArray> array = NodeArray::make();
    ASSERT_TRUE(array);
    Element* group = document->rootElement()->childAtIndex(0)->asElement();
    ASSERT_TRUE(array->append(group->childAtIndex(1)));
    ASSERT_TRUE(array->append(group->attributes()[0]));
    ASSERT_TRUE(array->append(group->childAtIndex(1)));  // twice, with two references
    // Null is refused and adds no entry, which is why the count below is 3 and not 4.
    EXPECT_FALSE(array->append(nullptr));
    document = Ref<Document>();
    ASSERT_EQ(array->count(), 3u);
    EXPECT_EQ(textOf(*array->at(0)), "two");
    EXPECT_EQ(textOf(*array->at(1)), "g");
    // An index equal to the count is past the end and gives null.
    EXPECT_EQ(array->at(3), nullptr);
    Ref<NodeArray> second = array;  // a second holder of the array itself
    array = Ref<NodeArray>();
    // Entry 2 is the same item as entry 0. It is reached through the second reference, after the
    // first one to the array has gone.
    EXPECT_EQ(textOf(*second->at(2)), "two");
}

// For a count of 2 this gives <cmd><item n="0">text 0</item><item n="1">text 1</item></cmd>. The
// number in the attribute and in the text lets a test tell which item it has.
std::string itemsDocument(int count) {
    std::string xml = "<cmd>";
    for (int i = 0; i < count; ++i)
        xml += "<item n=\"" + std::to_string(i) + "\">text " + std::to_string(i) + "</item>";
    return xml + "</cmd>";
}

// A parse keeps its nodes close together: neighbours may be held and let go
// by different threads, each with its own document, at the same time.
TEST(EngineLifetime, NodesOfOneParseDieOnAnyThread) {
    Ref<Document> document = load(itemsDocument(400));
    std::array<std::vector<Ref<Node>>, 2> held;
    Element* root = document->rootElement();
    for (size_t i = 0; i < root->childCount(); ++i) {
        Node* item = root->childAtIndex(i);
        // i % 2 picks the thread and i % 4 picks the node: items 0 and 1 are held as elements,
        // items 2 and 3 by their text child alone, and so on. From 400 items each list gets 100
        // elements and 100 texts, and neighbours go to different threads.
        held[i % 2].push_back(hold(i % 4 < 2 ? item : item->childAtIndex(0)));
    }
    // Done before the threads start: the held nodes then have no parent and the two threads share
    // no tree. The elements whose text alone is held die here.
    document = Ref<Document>();
    // Runs once in each thread. A failed ASSERT returns from this lambda only, so the join below
    // is still reached.
    auto release = [](std::vector<Ref<Node>>& nodes) {
        Ref<Element> top = elementWithName("top");
        Ref<Document> own = documentWithRootElement(top.get());
        for (Ref<Node>& node : nodes) {
            if (node->kind() == Kind::Element) {
                ASSERT_TRUE(top->addChild(node.get()));
            }
        }
        // The text nodes lose their last reference here and die on this thread. The elements stay,
        // because top holds them now.
        for (Ref<Node>& node : nodes) node = Ref<Node>();
        EXPECT_EQ(top->childCount(), 100u);
    };
    // std::ref passes the list itself, so the references are dropped in the other thread. The join
    // has to come before held goes out of scope.
    std::thread other(release, std::ref(held[1]));
    release(held[0]);
    other.join();
}

// A parsed tree edited node by node: what is taken out dies or moves on, what
// comes in is new, and every node still reads as it should.
TEST(EngineLifetime, ParsedTreeEditedNodeByNode) {
    Ref<Document> document = load(itemsDocument(300));
    Ref<Element> keep = elementWithName("keep");
    Ref<Document> other = documentWithRootElement(keep.get());
    Element* root = document->rootElement();
    for (int round = 0; round < 300; ++round) {
        // Held before the removal, which would otherwise free the node that the rest of the round
        // works on.
        Ref<Node> first = hold(root->childAtIndex(0));
        ASSERT_TRUE(root->removeChildAtIndex(0));
        if (round % 3 == 0) {
            // Every third item moves into the other tree. Of the rest, one is edited first and one
            // left as it is, and both die at the end of the round.
            ASSERT_TRUE(keep->addChild(first.get()));
        } else if (round % 3 == 1) {
            first->asElement()->removeAttributeForName("n");
            ASSERT_TRUE(first->setStringValue("edited"));
        }
        Ref<Element> fresh = elementWithName("fresh");
        // One child out at the front and one in at the back keeps the count at 300. The new ones
        // stay behind the parsed ones, so 300 rounds take out exactly the parsed items, in order.
        ASSERT_TRUE(root->addChild(fresh.get()));
    }
    EXPECT_EQ(root->childCount(), 300u);
    ASSERT_EQ(keep->childCount(), 100u);
    document = Ref<Document>();
    for (size_t i = 0; i < keep->childCount(); ++i) {
        const Node* item = keep->childAtIndex(i);
        // Rounds 0, 3, 6 and so on were kept, so child i is item 3 * i: child 5 must read "text
        // 15".
        EXPECT_EQ(textOf(*item), "text " + std::to_string(3 * i));
        EXPECT_EQ(textOf(*item->asElement()->attributes()[0]), std::to_string(3 * i));
    }
}

// Values of parsed nodes sit in the nodes' own blocks, short ones right
// behind the node: every edit of one (shorter, longer, empty, its own text)
// leaves its neighbours as they were, and each value outlives its document
// with the node that holds it.
TEST(EngineLifetime, ParsedValuesChangeAndOutliveTheirDocument) {
    const std::string longText(161, 'l');
    const std::string edge(160, 'e');
    const std::string text = "<cmd><a x=\"short\">one &amp; two</a><b>" + edge + "</b><c>" +
                             longText + "</c><!--note--><?pi data?><d><![CDATA[raw]]></d>" +
                             "<e y=\"" + longText + "\"/></cmd>";
    Ref<Document> document = load(text);
    Element* root = document->rootElement();
    ASSERT_EQ(root->childCount(), 7u);
    // Runs parallel to expected below: entry i here must have the value at entry i there. The
    // entries cover text, attributes, a comment, a processing instruction and CDATA.
    std::vector<Ref<Node>> held = {
        hold(root->childAtIndex(0)->childAtIndex(0)),
        hold(root->childAtIndex(0)->asElement()->attributes()[0]),
        hold(root->childAtIndex(1)->childAtIndex(0)),
        hold(root->childAtIndex(2)->childAtIndex(0)),
        hold(root->childAtIndex(3)),
        hold(root->childAtIndex(4)),
        hold(root->childAtIndex(5)->childAtIndex(0)),
        hold(root->childAtIndex(6)->asElement()->attributes()[0]),
    };
    std::vector<std::string> expected = {"one & two", "short", edge,  longText,
                                         "note",      "data",  "raw", longText};
    // Compares all eight values after each step, not just the edited one, so an edit that writes
    // into a neighbour shows up under the name of that step.
    const auto check = [&](const char* step) {
        for (size_t i = 0; i < held.size(); ++i) {
            const auto* leaf = held[i]->asLeaf();
            ASSERT_NE(leaf, nullptr);
            EXPECT_EQ(leaf->value(), expected[i]) << step << ", value " << i;
            // The value must also end in a zero byte just past its length, for callers that read
            // it as a C string.
            EXPECT_EQ(leaf->valueCString()[leaf->value().size()], '\0') << step << ", value " << i;
        }
    };
    check("parsed");
    // Applied in order, each on top of the one before: value 0 shrinks from "one & two" to "one"
    // and then grows past its first length. Value 5 is never edited and must stay "raw"'s
    // neighbour unchanged.
    const struct {
        size_t value;
        std::string text;
    } kEdits[] = {{0, "one"}, {0, "one & two & three, longer than the room behind it"},
                  {1, ""},    {2, std::string(159, 'f')},
                  {3, "s"},   {4, std::string(40, 'n')},
                  {6, "r"},   {7, ""}};
    for (const auto& edit : kEdits) {
        ASSERT_TRUE(held[edit.value]->setStringValue(edit.text));
        expected[edit.value] = edit.text;
        check(("edit of value " + std::to_string(edit.value)).c_str());
    }
    for (size_t i = 0; i < held.size(); ++i) {
        // A separate copy, made first, so the comparison does not lean on the storage being
        // rewritten. The node is then given its own value as the new one.
        const std::string own(held[i]->asLeaf()->value());
        ASSERT_TRUE(held[i]->setStringValue(held[i]->asLeaf()->value()));
        EXPECT_EQ(held[i]->asLeaf()->value(), own);
    }
    check("set to themselves");
    document = Ref<Document>();
    root = nullptr;
    check("document gone");
}

// The lists of a parse (children, attributes and declarations) sit in the
// nodes' own blocks while they are small: a list that grows past its room,
// shrinks to one child or none, or loses its attributes moves or goes
// without touching its neighbours, before and after its document is gone,
// and no node is left alive once the last holder lets go.
TEST(EngineLifetime, ParsedListsChangeAndOutliveTheirDocument) {
    // Taken before the inner block and compared after it. The block makes each reference go out of
    // scope first, or nodes still held would count as leaked.
    const long nodesBefore = liveNodeCount();
    {
        std::string text = "<cmd xmlns:q=\"urn:q\">";
        const int kChildCounts[] = {2, 5, 40};  // the first block, a grown one, past the room
        for (int count : kChildCounts) {
            text += "<list q:a=\"1\" b=\"2\" c=\"3\">";
            for (int i = 0; i < count; ++i) text += "<c>" + std::to_string(i) + "</c>";
            text += "</list>";
        }
        text += "<many";
        for (int i = 0; i < 40; ++i) text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        text += "/></cmd>";
        Ref<Document> document = load(text);
        Element* root = document->rootElement();
        ASSERT_EQ(root->childCount(), 4u);
        std::vector<Ref<Node>> lists;
        for (size_t i = 0; i < 4; ++i) lists.push_back(hold(root->childAtIndex(i)));
        const auto childrenOf = [](const Node& list) {
            std::string out;
            for (size_t i = 0; i < list.childCount(); ++i) out += textOf(*list.childAtIndex(i)) + ",";
            return out;
        };
        const auto expectedChildren = [](int from, int to) {
            std::string out;
            for (int i = from; i < to; ++i) out += std::to_string(i) + ",";
            return out;
        };
        // Kept per list because they drift apart: each list gains one attribute a round, and the
        // first also loses c after round 0. The first therefore starts round 1 with 3 and the
        // others with 4.
        size_t attributeCounts[] = {3, 3, 3};
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "in its document" : "document gone");
            for (size_t l = 0; l < 3; ++l) {
                Element* list = lists[l]->asElement();
                const int count = kChildCounts[l];
                // Each round adds 40 children at the back and drops one at the front. The list of
                // 2 starts with 0 to 1, ends round 0 with 1 to 41, and must start round 1 just so.
                ASSERT_EQ(childrenOf(*list), expectedChildren(round, count + round * 40));
                // Past any room it had, then down to one child and none.
                for (int i = 0; i < 40; ++i) {
                    Ref<Node> added = newText(std::to_string(count + round * 40 + i), false);
                    Ref<Element> wrapper = elementWithName("c");
                    ASSERT_TRUE(wrapper->addChild(added.get()));
                    ASSERT_TRUE(list->addChild(wrapper.get()));
                }
                ASSERT_TRUE(list->removeChildAtIndex(0));
                EXPECT_EQ(childrenOf(*list), expectedChildren(round + 1, count + round * 40 + 40));
                ASSERT_EQ(list->attributes().size(), attributeCounts[l]);
                // The name differs by round, d0 and then d1, so that it adds an attribute and does
                // not replace the earlier one.
                Ref<Node> extra = attributeWithName("d" + std::to_string(round), "4");
                ASSERT_TRUE(list->addAttribute(extra.get()));
                ++attributeCounts[l];
                EXPECT_EQ(textOf(*list->attributeForName("b")), "2");
                // The prefix is declared on the root alone, so a list resolves it only while it is
                // still in the document.
                EXPECT_EQ(list->namespaceURIForPrefix("q").value_or("none"),
                          round == 0 ? "urn:q" : "none");
            }
            Element* many = lists[3]->asElement();
            ASSERT_EQ(many->attributes().size(), size_t(40 - round * 20));
            // Round 0 removes a0 to a19 of 40, round 1 removes a20 to a39 and leaves an empty
            // list.
            for (int i = 0; i < 20; ++i) many->removeAttributeForName("a" + std::to_string(round * 20 + i));
            EXPECT_EQ(many->attributes().size(), size_t(20 - round * 20));
            if (round == 0) {
                lists[0]->asElement()->removeAttributeForName("c");
                --attributeCounts[0];
                // The second round repeats the same edits on lists that have lost their parent.
                document = Ref<Document>();
            }
        }
        // Down to one child, which goes back into the node, and to none.
        Element* first = lists[0]->asElement();
        while (first->childCount() > 1) ASSERT_TRUE(first->removeChildAtIndex(0));
        // The first list was given numbers up to 2 + 40 + 40 - 1 = 81, and removing from the front
        // leaves the last one.
        EXPECT_EQ(childrenOf(*first), "81,");
        ASSERT_TRUE(first->removeChildAtIndex(0));
        EXPECT_EQ(first->childCount(), 0u);
    }
    EXPECT_EQ(liveNodeCount(), nodesBefore);
}

// Destruction, copy, text and serialization walk the tree without recursion.
TEST(EngineLifetime, DeepTreeCostsNoStack) {
    Ref<Element> top = elementWithName("top");
    Element* deepest = top.get();
    for (int i = 0; i < 100000; ++i) {
        Ref<Element> child = elementWithName("e");
        ASSERT_TRUE(deepest->addChild(child.get()));
        // A borrowed pointer that outlives the local reference: the parent took its own when the
        // child was added.
        deepest = child.get();
    }
    Ref<Node> text = newText("bottom", false);
    ASSERT_TRUE(deepest->addChild(text.get()));
    EXPECT_EQ(textOf(*top), "bottom");
    Ref<Node> copy = top->copy();
    ASSERT_TRUE(copy);
    Ref<Document> document = documentWithRootElement(top.get());
    ASSERT_TRUE(document);
    const std::string xml = serialized(*document);
    EXPECT_NE(xml.find("<e>bottom</e>"), std::string::npos);
    top = Ref<Element>();
    // top was released just before, so this drops the last reference and the chain of 100000
    // elements dies in one go. The copy shares no node with it and must still read.
    document = Ref<Document>();
    EXPECT_EQ(textOf(*copy), "bottom");
}

}  // namespace
}  // namespace enginetest
