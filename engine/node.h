// The engine's tree: reference-counted nodes with the kind numbers the adapter
// tests, a weak pointer to the parent and children in an array. A node lives
// while anything references it (its parent, a wrapper, a list, a caller); when
// a parent goes, the children that survive it become parentless.
#ifndef ZORVIK_ENGINE_NODE_H
#define ZORVIK_ENGINE_NODE_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/node_slab.h"
#include "engine/ref.h"

namespace zorvik {
namespace engine {

// Node kinds as numbered at the adapter's boundary. The declarations inside a
// DTD (9 to 12) stay part of the DTD's text and never become nodes.
enum class Kind : unsigned char {
    Invalid = 0,
    Document = 1,
    Element = 2,
    Attribute = 3,
    Namespace = 4,
    ProcessingInstruction = 5,
    Comment = 6,
    Text = 7,  // CDATA sections too
    DTD = 8,
};

// The name of each kind, for messages that name one; "unknown" past the table.
const char* kindName(Kind kind) noexcept;

class LeafNode;
class ParentNode;
class Node;
class Element;
class Document;

// One of a node's lists (children, attributes, namespaces) as its callers see
// it; valid until that list changes.
class NodeSpan {
public:
    NodeSpan(Node* const* nodes, size_t size) noexcept : nodes_(nodes), size_(size) {}
    Node* const* begin() const noexcept { return nodes_; }
    Node* const* end() const noexcept { return nodes_ + size_; }
    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    Node* operator[](size_t index) const noexcept { return nodes_[index]; }
    Node* front() const noexcept { return nodes_[0]; }
    Node* back() const noexcept { return nodes_[size_ - 1]; }

private:
    Node* const* nodes_;
    size_t size_;
};

class Node {
public:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    void retain() noexcept { ++references_; }
    // The last reference destroys the node and every descendant nothing else
    // holds, without recursion, so a deep tree costs no stack.
    void release() noexcept;

    Kind kind() const noexcept { return kind_; }
    // A text node made as a CDATA section.
    bool isCData() const noexcept { return cdata_; }
    // An element or the document; for an attribute or namespace node, its element.
    Node* parent() const noexcept { return parent_; }

    // The qualified name of an element or attribute, a namespace's prefix, an
    // instruction's target, the DTD's root name; null for the other kinds.
    virtual const std::string* name() const noexcept { return nullptr; }

    // A leaf's text, value or URI; for an element or document all descendant
    // text in document order. False when memory runs out.
    bool stringValue(std::string& out) const noexcept;
    // An element's children give way to one text node; a leaf takes the text
    // as its value. False for a document or DTD, or when memory runs out.
    virtual bool setStringValue(std::string_view text) noexcept = 0;

    size_t childCount() const noexcept;
    Node* childAtIndex(size_t index) const noexcept;  // null past the end
    // Position among the parent's children (an attribute or namespace node:
    // among its element's attributes or namespaces); 0 without a parent.
    size_t index() const noexcept;
    // Adjacent children of the same parent; attributes and namespaces have none.
    Node* previousSibling() const noexcept;
    Node* nextSibling() const noexcept;

    // A deep copy without parent; null when memory runs out.
    Ref<Node> copy() const noexcept;
    // Takes the node out of its parent; nothing happens without one.
    void detach() noexcept;

    const LeafNode* asLeaf() const noexcept;
    const ParentNode* asParent() const noexcept;
    ParentNode* asParent() noexcept;
    const Element* asElement() const noexcept;
    Element* asElement() noexcept;
    const Document* asDocument() const noexcept;
    Document* asDocument() noexcept;

protected:
    Node(Kind kind, bool cdata) noexcept;
    virtual ~Node();

    // A new node of class T made by `construct(memory)`, placed in the slab
    // when one is given (with `extra` bytes of room behind it), else on the
    // heap; null when memory runs out. A node in a slab is counted alive
    // together with the others of its block.
    template <class T, class Construct>
    static T* placeNew(NodeSlab* slab, size_t extra, Construct construct) noexcept {
        NodeSlab::Offset offset = 0;
        void* memory = slab != nullptr ? slab->place(sizeof(T) + extra, offset)
                                       : ::operator new(sizeof(T), std::nothrow);
        if (memory == nullptr) return nullptr;
        if (slab == nullptr) countNodesMade(1);
        T* node = construct(memory);
        static_cast<Node*>(node)->slabOffset_ = offset;
        return node;
    }
    template <class T, class Construct>
    static T* placeNew(NodeSlab* slab, Construct construct) noexcept {
        return placeNew<T>(slab, 0, construct);
    }
    // The bytes a node of this kind takes, without any text placed behind it.
    static size_t placedSize(Kind kind) noexcept;
    bool inSlab() const noexcept { return slabOffset_ != 0; }

    // The same kind and content without children; throws std::bad_alloc.
    virtual Ref<Node> shallowCopy() const = 0;
    // Gives up every node this one owns; those that die join the pending list.
    virtual void releaseOwned(Node*& pending) noexcept = 0;
    // Every change of a tree passes here: through adopt and disown, which
    // every insertion and removal needs, and through a leaf's new value. The
    // document's edit generation moves on, so whatever was made from the
    // tree (the bytes it keeps) knows that it no longer fits.
    void changed() noexcept;

    // Makes this node the owner of a parentless node, at position `at` of
    // one of its lists (children, attributes or namespaces).
    void adopt(Node& owned, size_t at) noexcept;
    static void renumber(NodeSpan nodes, size_t from) noexcept;
    // Gives up the owner's reference of a node leaving it.
    static void disown(Node* node) noexcept;
    static void disownInto(Node* node, Node*& pending) noexcept;

private:
    // The bytes of its slab block that the node covers, text placed behind it included.
    size_t placedBytes() const noexcept;
    // Gives up what a dying node owns (into the pending list) and runs its
    // destructor; the common classes without a virtual call.
    static void tearDown(Node* dying, Node*& pending) noexcept;
    // Gives the subtree under this node to another document (or to none).
    void moveToDocument(Document* document) noexcept;
    friend class Document;  // its own document

    // The members are ordered so that a node takes as few bytes as it can:
    // the ones of a subclass begin in the room the last two leave.
    std::uint32_t references_ = 1;
    std::uint32_t position_ = 0;
    Node* parent_ = nullptr;  // weak; doubles as the link of the pending list while dying
    // Weak: the document whose tree holds this node (a document: itself), so
    // that an edit reaches its generation without a walk up the tree.
    Document* document_ = nullptr;
    Kind kind_;
    bool cdata_;
    NodeSlab::Offset slabOffset_ = 0;  // where in its slab block; 0: on the heap
};

// The kind number of a node, 0 for none.
int kindNumber(const Node* node) noexcept;

// How many nodes are alive in the process: tests check after each of them
// that nothing was left behind.
long liveNodeCount() noexcept;

// Text, CDATA, comment, processing instruction, attribute, namespace and DTD.
// Text and comments have no name, and their nodes keep none; the other kinds
// are a subclass that adds it. A node built in a slab keeps a short value in
// the same block, right behind itself; other values have a block of the heap.
class LeafNode : public Node {
public:
    // Engine-internal: no check of names (the parser's are checked already).
    // A name given for text or a comment is not kept.
    // A slab, when given, holds the node (a tree being built).
    static Ref<LeafNode> make(Kind kind, std::string name, std::string_view value,
                              bool cdata = false, NodeSlab* slab = nullptr) noexcept;
    // Text, CDATA or a comment.
    static Ref<LeafNode> makeUnnamed(Kind kind, std::string_view value, bool cdata = false,
                                     NodeSlab* slab = nullptr) noexcept;

    // A NUL follows the value's last byte.
    std::string_view value() const noexcept { return std::string_view(text_, textSize_); }
    const char* valueCString() const noexcept { return text_; }
    bool setStringValue(std::string_view text) noexcept override;

    // A value's length is 32-bit, as positions are.
    static constexpr size_t kMaxValueSize = 0xffffffffu - 1;

protected:
    LeafNode(Kind kind, bool cdata) noexcept;
    ~LeafNode() override;
    Ref<Node> shallowCopy() const override;
    // The value, copied into `room` (bytes behind the node with space for it
    // and a NUL) when given, else into a block of its own; false when memory
    // runs out or the text is too long, the value then unchanged.
    bool takeValue(std::string_view text, char* room) noexcept;
    // Short values of a node built in a slab are placed behind it.
    static bool placesBehind(const NodeSlab* slab, size_t size) noexcept;

private:
    void releaseOwned(Node*&) noexcept override {}
    // The value sits in the node's own slab block, behind it.
    bool valueBehind() const noexcept;
    // Joins consecutive text while parsing; throws std::bad_alloc.
    void appendText(const char* data, size_t length);
    friend class TreeBuilder;
    friend class Node;  // placedBytes

    std::uint32_t textSize_ = 0;
    const char* text_;
};

class ParentNode : public Node {
public:
    NodeSpan children() const noexcept {
        return NodeSpan(childCount_ <= 1 ? &onlyChild_ : childSlots_, childCount_);
    }

    // Each takes a parentless node and gives the tree its own reference; the
    // caller keeps its reference. Refused (false): a document, attribute,
    // namespace or DTD; a node with a parent; this node's own topmost
    // ancestor; text or a second element under a document; an index out of
    // range; no memory. A refused call changes nothing.
    bool addChild(Node* child) noexcept;
    bool insertChild(Node* child, size_t index) noexcept;  // index up to childCount()
    bool replaceChildAtIndex(size_t index, Node* node) noexcept;
    bool removeChildAtIndex(size_t index) noexcept;

protected:
    using Node::Node;
    ~ParentNode() override;
    void releaseOwned(Node*& pending) noexcept override;
    // Appends to a node being built (parsed or copied); throws std::bad_alloc.
    // A parse's slab, where given, takes the list of children while it is small.
    void appendChild(Ref<Node> child, NodeSlab* slab = nullptr);
    // Puts `count` parentless nodes among the children of a node being built,
    // in one pass: nodes[i] goes behind the first before[i] of the present
    // children (before ascending). Throws std::bad_alloc.
    void insertBuilt(Ref<Node>* nodes, const size_t* before, size_t count,
                     NodeSlab* slab = nullptr);
    // A parentless `child` takes the place of all children, which go.
    void replaceAllChildren(Node* child) noexcept;
    friend class Node;         // copy
    friend class TreeBuilder;  // parsing

private:
    bool accepts(const Node* child, const Node* replaced) const noexcept;
    Node** childData() noexcept { return childCount_ <= 1 ? &onlyChild_ : childSlots_; }
    // Room for one more child; false when memory runs out. A second child
    // moves the first into a block while the count still says one:
    // slotsAfterGrowth() is where the children are until the count moves on.
    bool growChildren(NodeSlab* slab = nullptr) noexcept;
    Node** slotsAfterGrowth() noexcept { return childCount_ == 0 ? &onlyChild_ : childSlots_; }

    // Most elements have one child or none: it is kept in place, and only a
    // second one takes a block of the heap, whose first word is its capacity.
    std::uint32_t childCount_ = 0;
    union {
        Node* onlyChild_ = nullptr;  // up to one child
        Node** childSlots_;          // more: the slots of the block
    };
};

class Element final : public ParentNode {
public:
    // A slab, when given, holds the element (a tree being built).
    static Ref<Element> make(std::string name, NodeSlab* slab = nullptr) noexcept;

    const std::string* name() const noexcept override { return &name_; }
    const std::string& qualifiedName() const noexcept { return name_; }
    bool setStringValue(std::string_view text) noexcept override;

    NodeSpan attributes() const noexcept;
    NodeSpan namespaces() const noexcept;
    Node* attributeForName(std::string_view name) const noexcept;

    // Attaches a parentless attribute; one of the same name gives way to it.
    bool addAttribute(Node* attribute) noexcept;
    // Nothing happens when the element has no attribute of that name.
    void removeAttributeForName(std::string_view name) noexcept;
    // Attaches a parentless namespace node; a declaration of the same prefix
    // gives way to it.
    bool addNamespace(Node* declaration) noexcept;
    // The URI bound to the prefix ("" for the default namespace) here or on an
    // ancestor; none when it is unbound.
    std::optional<std::string_view> namespaceURIForPrefix(std::string_view prefix) const noexcept;

private:
    // The namespace declarations and then the attributes, in one block (of
    // a parse's slab while it is small, else of the heap) that an element
    // without either does without.
    struct alignas(Node*) OwnedLists {
        std::uint32_t namespaces;
        std::uint32_t attributes;
        std::uint32_t capacity;
        NodeSlab::Offset slabOffset;  // where in a parse's slab; 0: on the heap
        Node** slots() noexcept { return reinterpret_cast<Node**>(this + 1); }
    };
    static size_t ownedBytes(size_t capacity) noexcept;

    explicit Element(std::string&& name) noexcept
        : ParentNode(Kind::Element, false), name_(std::move(name)) {}
    ~Element() override;
    Ref<Node> shallowCopy() const override;
    void releaseOwned(Node*& pending) noexcept override;
    // `kind` (attribute or namespace) names the list.
    bool attach(Kind kind, Node* node) noexcept;
    void removeFrom(Kind kind, size_t at) noexcept;
    // Room for `more` nodes in both lists; false when memory runs out.
    bool reserveOwned(size_t more, NodeSlab* slab = nullptr) noexcept;
    // Appends to an element being built (parsed or copied); throws std::bad_alloc.
    void appendOwned(Kind kind, Ref<Node> node);
    friend class Node;  // detach, moveToDocument
    friend class TreeBuilder;

    std::string name_;
    OwnedLists* owned_ = nullptr;
};

// A prefix a caller binds for XPath evaluations, beside those the tree declares.
struct NamespaceBinding {
    std::string prefix;
    std::string uri;
};

class Document final : public ParentNode {
public:
    static Ref<Document> make() noexcept;

    Element* rootElement() const noexcept;
    bool setStringValue(std::string_view) noexcept override { return false; }

    // The XML declaration's values; an empty encoding means none was declared.
    const std::string& version() const noexcept { return version_; }
    [[nodiscard]] bool setVersion(std::string_view version) noexcept;
    const std::string& characterEncoding() const noexcept { return encoding_; }
    [[nodiscard]] bool setCharacterEncoding(std::string_view encoding) noexcept;
    bool isStandalone() const noexcept { return standalone_; }
    void setStandalone(bool standalone) noexcept;

    // The prefixes a caller bound for the XPath evaluations in this tree;
    // where a prefix is also declared in scope, the caller's binding wins.
    const std::vector<NamespaceBinding>& selectionNamespaces() const noexcept {
        return selectionNamespaces_;
    }
    void setSelectionNamespaces(std::vector<NamespaceBinding> bindings) noexcept {
        selectionNamespaces_ = std::move(bindings);
    }

    // The document type declaration as written back, or null.
    const LeafNode* dtd() const noexcept { return dtd_.get(); }
    void setDTD(Ref<LeafNode> dtd) noexcept;
    // How many of the document's children (comments, instructions) stand
    // before the document type declaration.
    size_t dtdPosition() const noexcept { return dtdPosition_; }
    void setDTDPosition(size_t position) noexcept;
    // Elements whose declared content is mixed or ANY: whitespace in them is content.
    bool declaresTextContent(const std::string& elementName) const noexcept;
    void setTextContentElements(std::vector<std::string> names) noexcept;
    // Attributes the document type declares of type ID: their values name
    // their elements for XPath's id().
    bool declaresId(std::string_view elementName, std::string_view attributeName) const noexcept;
    void setIdAttributes(std::vector<std::pair<std::string, std::string>> names) noexcept;

    // Moves on with every change of the tree, of the declaration's values
    // and of whatever else the writer writes from (the DTD, its place, the
    // elements declared with text content); the one place is Node::changed.
    // What was made from the document while it stood at one generation fits
    // it only while it stays there.
    std::uint64_t editGeneration() const noexcept { return editGeneration_; }

    // The length of the text the document was read from (0: made, not
    // read): the room a first write starts from.
    size_t sourceSize() const noexcept { return sourceSize_; }
    void noteSourceSize(size_t size) noexcept { sourceSize_ = size; }

private:
    Document() noexcept;
    Ref<Node> shallowCopy() const override;
    friend class Node;  // changed

    std::uint64_t editGeneration_ = 0;
    std::string version_ = "1.0";
    std::string encoding_;
    bool standalone_ = false;
    Ref<LeafNode> dtd_;
    size_t dtdPosition_ = 0;
    std::vector<std::string> textContentElements_;  // sorted
    std::vector<NamespaceBinding> selectionNamespaces_;
    std::vector<std::pair<std::string, std::string>> idAttributes_;  // (element, attribute), sorted
    size_t sourceSize_ = 0;
};

// The accessors every walk over a tree calls at each node, inline.

inline const LeafNode* Node::asLeaf() const noexcept {
    return asParent() == nullptr ? static_cast<const LeafNode*>(this) : nullptr;
}

inline const ParentNode* Node::asParent() const noexcept {
    return kind_ == Kind::Element || kind_ == Kind::Document ? static_cast<const ParentNode*>(this)
                                                             : nullptr;
}

inline ParentNode* Node::asParent() noexcept {
    return kind_ == Kind::Element || kind_ == Kind::Document ? static_cast<ParentNode*>(this)
                                                             : nullptr;
}

inline const Element* Node::asElement() const noexcept {
    return kind_ == Kind::Element ? static_cast<const Element*>(this) : nullptr;
}

inline Element* Node::asElement() noexcept {
    return kind_ == Kind::Element ? static_cast<Element*>(this) : nullptr;
}

inline const Document* Node::asDocument() const noexcept {
    return kind_ == Kind::Document ? static_cast<const Document*>(this) : nullptr;
}

inline Document* Node::asDocument() noexcept {
    return kind_ == Kind::Document ? static_cast<Document*>(this) : nullptr;
}

inline size_t Node::childCount() const noexcept {
    const ParentNode* parent = asParent();
    return parent != nullptr ? parent->children().size() : 0;
}

inline Node* Node::childAtIndex(size_t index) const noexcept {
    const ParentNode* parent = asParent();
    if (parent == nullptr || index >= parent->children().size()) return nullptr;
    return parent->children()[index];
}

inline Node* Node::nextSibling() const noexcept {
    if (parent_ == nullptr || kind_ == Kind::Attribute || kind_ == Kind::Namespace) return nullptr;
    return parent_->childAtIndex(position_ + 1);
}

// New parentless nodes for callers; null when a name is not an XML name (a
// prefix, when given, must be one without colon) or memory runs out.
Ref<Element> elementWithName(std::string_view name) noexcept;
Ref<Node> attributeWithName(std::string_view name, std::string_view value) noexcept;
Ref<Node> namespaceWithName(std::string_view prefix, std::string_view uri) noexcept;
Ref<Node> newText(std::string_view text, bool cdata) noexcept;
// A document around a parentless element (or none), version "1.0".
Ref<Document> documentWithRootElement(Element* root) noexcept;

}  // namespace engine
}  // namespace zorvik

#endif
