// The libxml2 mirror of one of our trees that XPath runs on. Each view node's
// _private points to its node of ours, and each element of ours points to its
// view node while the view lives; the first change of the tree drops the view.
#ifndef ZORVIK_ENGINE_XPATH_VIEW_H
#define ZORVIK_ENGINE_XPATH_VIEW_H

#include <libxml/tree.h>
#include <libxml/xpath.h>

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
    // Whether any view lives in the process: edits need not look for theirs otherwise.
    static bool anyAlive() noexcept;
    XPathView& operator=(const XPathView&) = delete;

    // The view node standing for a node of the viewed tree; the view's
    // document node for the top of a tree it does not show.
    xmlNodePtr viewOf(const Node& node) const noexcept;
    xmlXPathContextPtr context() const noexcept { return context_; }

private:
    explicit XPathView(Node& top) noexcept : top_(top) {}
    void mirror();  // throws std::bad_alloc
    xmlNodePtr mirrorElement(Element& element, xmlNodePtr parent, bool declarationsInScope);
    xmlNodePtr mirrorLeaf(const LeafNode& leaf);

    Node& top_;
    xmlDocPtr document_ = nullptr;
    xmlXPathContextPtr context_ = nullptr;
};

}  // namespace engine
}  // namespace zorvik

#endif
