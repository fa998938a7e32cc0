// Values and their document in every order of destruction: a value keeps its
// node, also when it is out of its tree or its document is gone; copies share
// the node and the last one frees it. Run under the sanitizers and memcheck;
// the suite's node count checks that nothing stays alive after each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zorvik/document.hpp"

namespace {

using zorvik::Attribute;
using zorvik::Document;
using zorvik::Element;

enum Part { kDocument, kRoot, kChild, kAttribute, kSelected, kDetached, kDetachedCopy };

struct Held {
    std::optional<Document> doc;
    std::optional<Element> root, child, selected, detached, detachedCopy;
    std::optional<Attribute> attribute;
};

// Each part still reads what it read when it was made.
void expectReadable(const Held& h, Part part) {
    switch (part) {
    case kDocument: EXPECT_EQ(h.doc->root().name(), "cmd"); break;
    case kRoot: EXPECT_EQ(h.root->name(), "cmd"); break;
    case kChild: EXPECT_EQ(h.child->text(), "text"); break;
    case kAttribute: EXPECT_EQ(h.attribute->value(), "v"); break;
    case kSelected: EXPECT_EQ(h.selected->value(), "v"); break;
    case kDetached: EXPECT_EQ(h.detached->name(), "c"); break;
    case kDetachedCopy: EXPECT_EQ(h.detachedCopy->attribute("n"), "1"); break;
    }
}

void destroy(Held& h, Part part) {
    switch (part) {
    case kDocument: h.doc.reset(); break;
    case kRoot: h.root.reset(); break;
    case kChild: h.child.reset(); break;
    case kAttribute: h.attribute.reset(); break;
    case kSelected: h.selected.reset(); break;
    case kDetached: h.detached.reset(); break;
    case kDetachedCopy: h.detachedCopy.reset(); break;
    }
}

TEST(CppLifetime, EveryOrderOfDestruction) {
    std::vector<Part> order = {kDocument, kRoot,     kChild,       kAttribute,
                               kSelected, kDetached, kDetachedCopy};
    int orders = 0;
    do {
        Held h;
        h.doc = Document::from_xml("<cmd><a k=\"v\">text<b/></a><c n=\"1\"><d/></c></cmd>");
        h.root = h.doc->root();
        h.child = h.root->children().at(0);
        h.attribute = h.child->attributes().at(0);
        h.selected = h.doc->select("//a/@k").at(0);
        h.detached = h.doc->select("//c").at(0);
        h.detached->remove();
        h.detachedCopy = *h.detached;

        for (Part part : order) {
            expectReadable(h, part);
            destroy(h, part);
            // What is left still reads, the document's tree included.
            if (h.doc) {
                EXPECT_EQ(h.doc->select("//c").size(), 0U);
            }
            if (h.child) {
                EXPECT_EQ(h.child->children().size(), 1U);
            }
        }
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()) && !HasFailure());
    if (!HasFailure()) {
        EXPECT_EQ(orders, 5040);
    }
}

// A copy is another value of the same node: an edit through one shows
// through the other, and either may go first.
TEST(CppLifetime, CopiesShareTheirNode) {
    for (bool sourceFirst : {true, false}) {
        SCOPED_TRACE(sourceFirst);
        Document doc = Document::from_xml("<cmd><a/></cmd>");
        std::optional<Element> source = doc.root().first_child();
        std::optional<Element> copy = *source;
        EXPECT_EQ(copy->handle(), source->handle());
        copy->set_attribute("k", "1");
        EXPECT_EQ(source->attribute("k"), "1");
        source->remove();
        EXPECT_EQ(copy->parent(), std::nullopt);
        doc = Document();
        if (sourceFirst) {
            source.reset();
            EXPECT_EQ(copy->attribute("k"), "1");
        } else {
            copy.reset();
            EXPECT_EQ(source->attribute("k"), "1");
        }
    }
}

// Assignments in every combination leave each value naming one node, freed once.
TEST(CppLifetime, AssignmentsAndMoves) {
    Document doc = Document::from_xml("<cmd><a/><b/></cmd>");
    Element a = doc.select("//a").at(0);
    Element b = doc.select("//b").at(0);
    Element c = a;  // shares a's node
    c = b;          // now b's; a keeps its own
    EXPECT_EQ(a.name(), "a");
    EXPECT_EQ(c.name(), "b");
    c = c;  // self-assignment keeps the node
    EXPECT_EQ(c.name(), "b");
    Element d = std::move(c);
    EXPECT_FALSE(c);
    EXPECT_EQ(d.name(), "b");
    d = std::move(a);
    EXPECT_EQ(d.name(), "a");
    a = d;  // assigned to a moved-from value
    EXPECT_EQ(a.name(), "a");
    // A copy of an empty value is empty.
    Element empty;
    Element alsoEmpty = empty;
    EXPECT_FALSE(alsoEmpty);
    // Copies made by a range-for by value share and go with each turn.
    std::vector<Element> elements = doc.root().children();
    std::vector<Element> kept;
    for (auto e : elements) kept.push_back(e);
    elements.clear();
    doc = Document();
    EXPECT_EQ(kept.at(1).name(), "b");
}

// A subtree taken out and held only by a value below its top: the value of
// the inner node keeps its own node; the rest goes with the last holder.
TEST(CppLifetime, ValueInsideARemovedSubtree) {
    std::optional<Element> inner;
    {
        Document doc = Document::from_xml("<cmd><a><b>deep</b></a></cmd>");
        Element a = doc.select("//a").at(0);
        inner = doc.select("//b").at(0);
        a.remove();
    }
    EXPECT_EQ(inner->text(), "deep");
    inner->set_value("changed");
    EXPECT_EQ(inner->value(), "changed");
}

// Values made by editing a document that is gone before them.
TEST(CppLifetime, EditResultsOutliveTheirDocument) {
    std::vector<Element> made;
    {
        Document doc = Document::create("cmd");
        Element root = doc.root();
        made.push_back(root.append_child("x", "1"));
        made.push_back(made.back().clone());
        made.push_back(root.insert_copy_before(made.front(), made.back()));
    }
    // Each keeps its node, now in no tree.
    for (const Element& e : made) {
        EXPECT_EQ(e.value(), "1");
        EXPECT_EQ(e.parent(), std::nullopt);
    }
    made.erase(made.begin());
    EXPECT_EQ(made.at(1).name(), "x");
}

}  // namespace
