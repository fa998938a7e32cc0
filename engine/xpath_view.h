// The libxml2 mirror of one of our trees that XPath runs on. Each view node's
// _private points to its node of ours; our nodes know nothing of the view. A
// document's view notes the document's edit generation when it is built and
// fits only while the generation stays there. A view that no longer fits is
// never read again, only rebuilt or freed: it reaches no node of ours then.
//
// The view's nodes live in an arena and its names in a dictionary of its own,
// both kept when the view is rebuilt: a rebuild after an edit allocates next
// to nothing, and equal names are one string, as in a tree libxml2 parsed.
#ifndef ZORVIK_ENGINE_XPATH_VIEW_H
#define ZORVIK_ENGINE_XPATH_VIEW_H

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/node.h"
#include "engine/view_arena.h"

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
    // Builds the view again of the tree as it is now, in the memory of the
    // last build. False when memory runs out; the view is then fit only to
    // be freed.
    bool rebuild() noexcept;

    // The view node standing for a node of the viewed tree (a namespace
    // declaration: its element's); the view's document node for the top of a
    // tree it does not show. Throws std::bad_alloc.
    xmlNodePtr viewOf(const Node& node) const;
    // The place in document order of a selected view node that stands for
    // `node` (a namespace node: of the declaration of ours it copies, after
    // its element, before the element's attributes). Throws std::bad_alloc.
    size_t orderOf(const xmlNode& selected, const Node& node) const;
    xmlXPathContextPtr context() const noexcept { return context_; }

private:
    explicit XPathView(Node& top) noexcept;
    void create();  // the document and context; throws std::bad_alloc
    void mirror();  // throws std::bad_alloc
    void clear() noexcept;
    xmlNodePtr mirrorElement(Element& element, xmlNodePtr parent, bool declarationsInScope);
    void mirrorAttributes(Element& element, xmlNodePtr view, bool declarationsInScope);
    xmlNodePtr mirrorLeaf(LeafNode& leaf);
    void attach(xmlNodePtr parent, xmlNodePtr child, const Node& node) noexcept;
    const xmlChar* name(const char* text, size_t length);
    const xmlChar* name(const std::string& text) { return name(text.data(), text.size()); }
    xmlChar* copy(std::string_view text);
    xmlNodePtr* childrenOf(xmlNodePtr parent) const noexcept;
    struct Shown;
    struct ShownAttribute;

    Node& top_;
    std::uint64_t generation_;  // of top_'s document when the view was built
    xmlDocPtr document_ = nullptr;
    xmlXPathContextPtr context_ = nullptr;
    ViewArena arena_;
    ViewArena slots_;               // the children arrays, apart: the nodes XPath walks lie closer
    xmlNodePtr topView_ = nullptr;  // the view of top_
    xmlNodePtr* documentChildren_ = nullptr;  // of a shown document, by index
    std::vector<xmlNodePtr> declaring_;       // elements with namespace declarations
    size_t shown_ = 0;                        // view nodes made, for their places
    size_t namesLookedUp_ = 0;                // in the last build
};

}  // namespace engine
}  // namespace zorvik

#endif
