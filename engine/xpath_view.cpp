#include "engine/xpath_view.h"

#include <libxml/dict.h>
#include <libxml/parserInternals.h>
#include <libxml/valid.h>

#include <new>

#include "engine/tree_walk.h"
#include "xml_setup/libxml2_setup.h"

namespace zorvik {
namespace engine {

namespace {

const xmlChar* xml(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

// Appends by hand: xmlAddChild would merge adjacent text nodes, and every
// node of ours needs a view node of its own.
void link(xmlNodePtr parent, xmlNodePtr child) {
    child->parent = parent;
    child->doc = parent->doc;
    if (parent->last != nullptr) {
        parent->last->next = child;
        child->prev = parent->last;
    } else {
        parent->children = child;
    }
    parent->last = child;
}

// The declaration in scope for a prefix (null: the default namespace); an
// unbound prefix, or one bound to "", gives none. Without declarations in
// scope only "xml" is bound, and the search up the tree is spared.
xmlNsPtr boundNamespace(xmlDocPtr document, xmlNodePtr node, const xmlChar* prefix,
                        bool declarationsInScope) {
    if (!declarationsInScope && !xmlStrEqual(prefix, reinterpret_cast<const xmlChar*>("xml")))
        return nullptr;
    xmlNsPtr ns = xmlSearchNs(document, node, prefix);
    return ns != nullptr && ns->href != nullptr && ns->href[0] != '\0' ? ns : nullptr;
}

// Splits a qualified name the way libxml2 does: at the first colon, when
// both sides are non-empty.
size_t prefixLength(const std::string& name) {
    const size_t colon = name.find(':');
    return colon != std::string::npos && colon > 0 && colon + 1 < name.size() ? colon : 0;
}

// A dictionary grown far past the names of the last build is dropped at the
// next one, so that names long gone from the tree do not pile up.
constexpr size_t kDictionarySlack = 1024;

}  // namespace

// A view node in the arena with what the view needs to know of it. The
// libxml2 node comes first: a selected node leads back to its entry.
struct XPathView::Shown {
    xmlNode view;
    size_t order;          // place in document order
    xmlNodePtr* children;  // an element's view children, by index
};

struct XPathView::ShownAttribute {
    xmlAttr view;
    xmlNode text;  // the value, the one child libxml2 gives an attribute
    size_t order;
};

XPathView::XPathView(Node& top) noexcept
    : top_(top),
      generation_(top.asDocument() != nullptr ? top.asDocument()->editGeneration() : 0) {}

bool XPathView::fits() const noexcept {
    const Document* document = top_.asDocument();
    return document == nullptr || document->editGeneration() == generation_;
}

XPathView* XPathView::build(Node& top) noexcept {
    auto* view = new (std::nothrow) XPathView(top);
    if (view == nullptr) return nullptr;
    try {
        // A view that lacks a piece (a namespace libxml2 could not add) is never kept.
        const MemoryFailureWatch memory;
        view->create();
        view->mirror();
        if (memory.ranOut()) throw std::bad_alloc();
        return view;
    } catch (...) {
        delete view;
        return nullptr;
    }
}

bool XPathView::rebuild() noexcept {
    clear();
    try {
        if (static_cast<size_t>(xmlDictSize(document_->dict)) >
            2 * namesLookedUp_ + kDictionarySlack) {
            xmlDictPtr fresh = xmlDictCreate();
            if (fresh == nullptr) throw std::bad_alloc();
            xmlDictFree(document_->dict);  // nothing refers to its names any more
            document_->dict = fresh;
            context_->dict = fresh;
        }
        const MemoryFailureWatch memory;
        mirror();
        if (memory.ranOut()) throw std::bad_alloc();
    } catch (...) {
        clear();
        return false;
    }
    const Document* document = top_.asDocument();
    generation_ = document != nullptr ? document->editGeneration() : 0;
    return true;
}

XPathView::~XPathView() {
    clear();
    if (context_ != nullptr) xmlXPathFreeContext(context_);
    if (document_ != nullptr) xmlFreeDoc(document_);  // its dictionary with it
}

void XPathView::create() {
    document_ = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (document_ == nullptr) throw std::bad_alloc();
    document_->dict = xmlDictCreate();
    if (document_->dict == nullptr) throw std::bad_alloc();
    context_ = xmlXPathNewContext(document_);
    if (context_ == nullptr) throw std::bad_alloc();
    // Names in an expression are then the very strings of the view's names.
    context_->dict = document_->dict;
}

// What libxml2 allocated itself goes back to it; the arena's nodes are only
// unlinked.
void XPathView::clear() noexcept {
    for (xmlNodePtr element : declaring_) {
        if (element->nsDef != nullptr) xmlFreeNsList(element->nsDef);
        element->nsDef = nullptr;
    }
    declaring_.clear();
    if (document_ != nullptr) {
        if (document_->ids != nullptr) xmlFreeIDTable(static_cast<xmlIDTablePtr>(document_->ids));
        document_->ids = nullptr;
        document_->children = nullptr;
        document_->last = nullptr;
    }
    arena_.reset();
    slots_.reset();
    topView_ = reinterpret_cast<xmlNodePtr>(document_);
    documentChildren_ = nullptr;
    shown_ = 0;
}

void XPathView::mirror() {
    namesLookedUp_ = 0;
    const bool showsDocument = top_.kind() == Kind::Document;
    document_->_private = showsDocument ? &top_ : nullptr;
    topView_ = reinterpret_cast<xmlNodePtr>(document_);
    shown_ = showsDocument ? 1 : 0;  // the document node comes first
    if (top_.asParent() == nullptr) return;
    if (showsDocument && top_.childCount() > 0) {
        documentChildren_ =
            static_cast<xmlNodePtr*>(slots_.zeroed(sizeof(xmlNodePtr) * top_.childCount()));
    }

    xmlNodePtr parent = reinterpret_cast<xmlNodePtr>(document_);
    size_t declarationsInScope = 0;
    walkSubtree(
        top_,
        [&](Node& node) {
            if (showsDocument && &node == &top_) return;
            if (Element* element = node.asElement()) {
                declarationsInScope += element->namespaces().size();
                parent = mirrorElement(*element, parent, declarationsInScope > 0);
                if (&node == &top_) topView_ = parent;
            } else {
                attach(parent, mirrorLeaf(static_cast<LeafNode&>(node)), node);
            }
        },
        [&](Node& node) {
            if (const Element* element = node.asElement()) {
                declarationsInScope -= element->namespaces().size();
                parent = parent->parent;
            }
        });
    xmlXPathOrderDocElems(document_);  // document order by number instead of by walking
    arena_.trim();
    slots_.trim();
}

const xmlChar* XPathView::name(const char* text, size_t length) {
    ++namesLookedUp_;
    const xmlChar* interned = xmlDictLookup(document_->dict, reinterpret_cast<const xmlChar*>(text),
                                            static_cast<int>(length));
    if (interned == nullptr) throw std::bad_alloc();
    return interned;
}

xmlChar* XPathView::copy(std::string_view text) {
    return reinterpret_cast<xmlChar*>(arena_.copy(text.data(), text.size()));
}

xmlNodePtr* XPathView::childrenOf(xmlNodePtr parent) const noexcept {
    if (parent == reinterpret_cast<xmlNodePtr>(document_)) return documentChildren_;
    return reinterpret_cast<Shown*>(parent)->children;
}

void XPathView::attach(xmlNodePtr parent, xmlNodePtr child, const Node& node) noexcept {
    link(parent, child);
    if (xmlNodePtr* slots = childrenOf(parent)) slots[node.index()] = child;
}

xmlNodePtr XPathView::mirrorElement(Element& element, xmlNodePtr parent, bool declarationsInScope) {
    const std::string& qualified = element.qualifiedName();
    const size_t split = prefixLength(qualified);
    const size_t local = split > 0 ? split + 1 : 0;
    auto* shown = static_cast<Shown*>(arena_.zeroed(sizeof(Shown)));
    xmlNodePtr view = &shown->view;
    view->type = XML_ELEMENT_NODE;
    view->name = name(qualified.data() + local, qualified.size() - local);
    view->_private = &element;
    if (element.childCount() > 0) {
        shown->children =
            static_cast<xmlNodePtr*>(slots_.zeroed(sizeof(xmlNodePtr) * element.childCount()));
    }
    attach(parent, view, element);
    // The element's place, then its declarations', then its attributes'.
    shown->order = shown_;
    shown_ += 1 + element.namespaces().size();
    if (!element.namespaces().empty()) {
        declaring_.push_back(view);
        for (const Node* declaration : element.namespaces()) {
            const std::string& prefix = *declaration->name();
            // xmlNewNs refuses the reserved prefix "xml", which needs no declaration.
            xmlNewNs(view,
                     reinterpret_cast<const xmlChar*>(
                         static_cast<const LeafNode*>(declaration)->valueCString()),
                     prefix.empty() ? nullptr : xml(prefix));
        }
    }
    if (split > 0) {
        const std::string prefix = qualified.substr(0, split);
        view->ns = boundNamespace(document_, view, xml(prefix), declarationsInScope);
        if (view->ns == nullptr) view->name = name(qualified);  // unbound: named as written
    } else {
        view->ns = boundNamespace(document_, view, nullptr, declarationsInScope);
    }
    mirrorAttributes(element, view, declarationsInScope);
    return view;
}

void XPathView::mirrorAttributes(Element& element, xmlNodePtr view, bool declarationsInScope) {
    xmlAttrPtr last = nullptr;
    for (Node* attribute : element.attributes()) {
        const std::string& attributeName = *attribute->name();
        const size_t split = prefixLength(attributeName);
        xmlNsPtr ns = split > 0
                          ? boundNamespace(document_, view, xml(attributeName.substr(0, split)),
                                           declarationsInScope)
                          : nullptr;
        const size_t local = ns != nullptr ? split + 1 : 0;
        const LeafNode& valued = *static_cast<const LeafNode*>(attribute);
        const std::string_view value = valued.value();
        auto* shown = static_cast<ShownAttribute*>(arena_.zeroed(sizeof(ShownAttribute)));
        xmlAttrPtr mirrored = &shown->view;
        mirrored->type = XML_ATTRIBUTE_NODE;
        mirrored->name = name(attributeName.data() + local, attributeName.size() - local);
        mirrored->parent = view;
        mirrored->doc = document_;
        mirrored->ns = ns;
        mirrored->_private = attribute;
        xmlNodePtr text = &shown->text;
        text->type = XML_TEXT_NODE;
        text->name = xmlStringText;
        text->content = copy(value);
        text->parent = reinterpret_cast<xmlNodePtr>(mirrored);
        text->doc = document_;
        mirrored->children = text;
        mirrored->last = text;
        if (last != nullptr) {
            last->next = mirrored;
            mirrored->prev = last;
        } else {
            view->properties = mirrored;
        }
        last = mirrored;
        shown->order = shown_++;
        // As libxml2 does for the attributes it makes: xml:id is an ID.
        if (xmlIsID(document_, view, mirrored) == 1)
            xmlAddID(nullptr, document_, reinterpret_cast<const xmlChar*>(valued.valueCString()),
                     mirrored);
    }
}

xmlNodePtr XPathView::mirrorLeaf(LeafNode& leaf) {
    const std::string_view value = leaf.value();
    auto* shown = static_cast<Shown*>(arena_.zeroed(sizeof(Shown)));
    xmlNodePtr view = &shown->view;
    switch (leaf.kind()) {
    case Kind::Text:
        // As libxml2 makes them: a CDATA section has no name.
        view->type = leaf.isCData() ? XML_CDATA_SECTION_NODE : XML_TEXT_NODE;
        view->name = leaf.isCData() ? nullptr : xmlStringText;
        break;
    case Kind::Comment:
        view->type = XML_COMMENT_NODE;
        view->name = xmlStringComment;
        break;
    default:  // a processing instruction
        view->type = XML_PI_NODE;
        view->name = name(*leaf.name());
        break;
    }
    if (view->type != XML_PI_NODE || !value.empty()) view->content = copy(value);
    view->_private = &leaf;
    shown->order = shown_++;
    return view;
}

xmlNodePtr XPathView::viewOf(const Node& node) const {
    const xmlNodePtr none = reinterpret_cast<xmlNodePtr>(document_);
    if (top_.asParent() == nullptr) return none;
    const bool isAttribute = node.kind() == Kind::Attribute;
    const Node* at = &node;
    if (isAttribute || node.kind() == Kind::Namespace) at = node.parent();
    // The way down from the top: the index of each node on it, bottom first.
    std::vector<size_t> way;
    for (; at != &top_; at = at->parent()) {
        if (at == nullptr) return none;
        way.push_back(at->index());
    }
    xmlNodePtr view = topView_;
    for (auto step = way.rbegin(); step != way.rend(); ++step) {
        xmlNodePtr* slots = childrenOf(view);
        if (slots == nullptr) return none;
        view = slots[*step];
    }
    if (!isAttribute) return view;
    xmlAttrPtr attribute = view->properties;
    for (size_t i = node.index(); attribute != nullptr && i > 0; --i) attribute = attribute->next;
    return attribute != nullptr ? reinterpret_cast<xmlNodePtr>(attribute) : none;
}

size_t XPathView::orderOf(const xmlNode& selected, const Node& node) const {
    if (node.kind() == Kind::Namespace) {
        const Node* element = node.parent();
        const xmlNodePtr view = element != nullptr ? viewOf(*element) : nullptr;
        if (view == nullptr || view->type != XML_ELEMENT_NODE) return shown_;
        return reinterpret_cast<const Shown*>(view)->order + 1 + node.index();
    }
    switch (selected.type) {
    case XML_DOCUMENT_NODE: return 0;
    case XML_ATTRIBUTE_NODE: return reinterpret_cast<const ShownAttribute*>(&selected)->order;
    default: return reinterpret_cast<const Shown*>(&selected)->order;
    }
}

}  // namespace engine
}  // namespace zorvik
