// The libxml2 mirror of one of our trees that XPath runs on. Each view node's
// _private points to its node of ours, and a table of the view maps our nodes
// to theirs. Our nodes know nothing of the view: a document's view notes the
// document's edit generation when it is built and fits only while the
// generation stays there. A view that no longer fits is never read again,
// only freed: it reaches no node of ours then.
#ifndef ZORVIK_ENGINE_XPATH_VIEW_H
#define ZORVIK_ENGINE_XPATH_VIEW_H

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zv_engine/node.h"

namespace zorvik {
namespace engine {

class XPathView {
public:
    // A view of the tree under top: a document, an element, or, for any other
    // node, an empty document. Null when memory runs out.
    static XPathView* build(Node& top) noexcept;
    ~XPathView();
    XPathView(const XPathView&) = delete;
    XPathView& operator=(const XPathView&) = delete;

    // Whether the viewed tree is as it was when the view was built (a view of
    // a tree outside any document is used for one evaluation and always fits).
    bool fits() const noexcept;

    // The view node standing for a node of the viewed tree (a namespace
    // declaration: its element's); the view's document node for the top of a
    // tree it does not show.
    xmlNodePtr viewOf(const Node& node) const noexcept;
    // A node's place in document order (a namespace declaration's after its
    // element's, before its attributes'); nodes the view does not show last.
    size_t orderOf(const Node& node) const noexcept;
    xmlXPathContextPtr context() const noexcept { return context_; }

private:
    explicit XPathView(Node& top) noexcept;
    void mirror();  // throws std::bad_alloc
    xmlNodePtr mirrorElement(Element& element, xmlNodePtr parent, bool declarationsInScope);
    void mirrorLeaf(LeafNode& leaf, xmlNodePtr parent);
    void note(const Node& node, xmlNodePtr view);  // throws std::bad_alloc
    struct Shown {
        const Node* node;
        xmlNodePtr view;
        size_t order;
    };
    const Shown* find(const Node& node) const noexcept;

    Node& top_;
    const std::uint64_t generation_;  // of top_'s document when the view was built
    xmlDocPtr document_ = nullptr;
    xmlXPathContextPtr context_ = nullptr;
    // Our nodes with their view nodes and places, sorted by our node's address.
    std::vector<Shown> shown_;
};

}  // namespace engine
}  // namespace zorvik

#endif
