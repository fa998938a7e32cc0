#include "engine/node.h"

#include <libxml/tree.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "engine/tree_walk.h"

// The room of a node that dies in a slab block stays allocated until the
// block goes: the memory checkers are told that it is no longer to be used.
#if defined(__has_include)
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define ZORVIK_NODE_RETIRED_VALGRIND(at, size) VALGRIND_MAKE_MEM_NOACCESS(at, size)
#define ZORVIK_NODE_UNDER_VALGRIND() (RUNNING_ON_VALGRIND != 0)
#endif
#endif
#ifndef ZORVIK_NODE_RETIRED_VALGRIND
#define ZORVIK_NODE_RETIRED_VALGRIND(at, size) ((void)(at), (void)(size))
#define ZORVIK_NODE_UNDER_VALGRIND() false
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZORVIK_NODE_RETIRE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVIK_NODE_RETIRE_ASAN 1
#endif
#endif
#ifdef ZORVIK_NODE_RETIRE_ASAN
#include <sanitizer/asan_interface.h>
#define ZORVIK_NODE_RETIRED_ASAN(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define ZORVIK_NODE_CHECKED_BUILD true
#else
#define ZORVIK_NODE_RETIRED_ASAN(at, size) ((void)(at), (void)(size))
#define ZORVIK_NODE_CHECKED_BUILD false
#endif

namespace zorvik {
namespace engine {

namespace {

bool isXmlName(const std::string& name) {
    return !name.empty() && name.find('\0') == std::string::npos &&
           xmlValidateName(reinterpret_cast<const xmlChar*>(name.c_str()), 0) == 0;
}

bool isPrefix(const std::string& prefix) {
    return prefix.empty() ||
           (prefix.find('\0') == std::string::npos &&
            xmlValidateNCName(reinterpret_cast<const xmlChar*>(prefix.c_str()), 0) == 0);
}

std::atomic<long> liveNodes{0};

// Positions and list sizes are 32-bit: a list stops growing there.
constexpr size_t kMaxListSize = std::numeric_limits<std::uint32_t>::max();

// Lists of a parse (children, attributes and declarations) of up to this
// many bytes go in its slab, behind the nodes placed before them: no
// allocation of their own, and none to free. Longer ones, and every list an
// edit makes, are blocks of the heap.
constexpr size_t kMostPlacedList = 256;

// A list's room: in the parse's slab where it fits, else on the heap. Null
// when memory runs out; offset is 0 for the heap.
void* placeList(NodeSlab* slab, size_t bytes, NodeSlab::Offset& offset) noexcept {
    offset = 0;
    if (slab != nullptr && bytes <= kMostPlacedList) return slab->placeList(bytes, offset);
    return std::malloc(bytes);
}

// Gives up a list's room: its slab block counts it dead, or the heap takes it back.
void retireList(void* list, size_t bytes, NodeSlab::Offset offset) noexcept {
    if (offset == 0) {
        std::free(list);
        return;
    }
    if (ZORVIK_NODE_CHECKED_BUILD || ZORVIK_NODE_UNDER_VALGRIND()) {
        ZORVIK_NODE_RETIRED_ASAN(list, bytes);
        ZORVIK_NODE_RETIRED_VALGRIND(list, bytes);
    }
    NodeSlab::released(NodeSlab::blockOf(list, offset), 1);
}

// A list's room grown to `bytes` with its first `kept` bytes kept, or new
// room (list null); `offset` goes from the old room's to the new one's. The
// heap grows it in place where it is there and no slab takes it, else the
// bytes move to new room and the old room is retired. Null when memory runs
// out, the old room then untouched.
void* growList(void* list, size_t listBytes, NodeSlab::Offset& offset, size_t kept, size_t bytes,
               NodeSlab* slab) noexcept {
    if (list != nullptr && offset == 0 && (slab == nullptr || bytes > kMostPlacedList))
        return std::realloc(list, bytes);
    NodeSlab::Offset grownOffset = 0;
    void* grown = placeList(slab, bytes, grownOffset);
    if (grown == nullptr) return nullptr;
    if (list != nullptr) {
        std::memcpy(grown, list, kept);
        retireList(list, listBytes, offset);
    }
    offset = grownOffset;
    return grown;
}

// A block of children: its capacity and place, then the slots.
struct BlockHeader {
    std::uint32_t capacity;
    NodeSlab::Offset slabOffset;
};
constexpr size_t kBlockHeader = 8;
static_assert(sizeof(BlockHeader) <= kBlockHeader && kBlockHeader % alignof(Node*) == 0,
              "the slots follow the header aligned");

BlockHeader& headerOf(Node** slots) noexcept {
    return *reinterpret_cast<BlockHeader*>(reinterpret_cast<unsigned char*>(slots) - kBlockHeader);
}

size_t blockCapacity(Node** slots) noexcept { return headerOf(slots).capacity; }

size_t blockBytes(size_t capacity) noexcept { return kBlockHeader + capacity * sizeof(Node*); }

void freeBlock(Node** slots) noexcept {
    const BlockHeader& header = headerOf(slots);
    retireList(&headerOf(slots), blockBytes(header.capacity), header.slabOffset);
}

// A block for `capacity` slots, or a block grown to it with its `used` slots
// kept; null when memory runs out, the old block then untouched. With a
// slab, a small block is placed in it.
Node** resizeBlock(Node** slots, size_t used, size_t capacity, NodeSlab* slab) noexcept {
    if (capacity > (std::numeric_limits<size_t>::max() - kBlockHeader) / sizeof(Node*))
        return nullptr;
    void* old = slots != nullptr ? &headerOf(slots) : nullptr;
    NodeSlab::Offset offset = slots != nullptr ? headerOf(slots).slabOffset : 0;
    const size_t oldBytes = slots != nullptr ? blockBytes(blockCapacity(slots)) : 0;
    void* block = growList(old, oldBytes, offset, blockBytes(used), blockBytes(capacity), slab);
    if (block == nullptr) return nullptr;
    Node** grown = reinterpret_cast<Node**>(static_cast<unsigned char*>(block) + kBlockHeader);
    headerOf(grown) = BlockHeader{static_cast<std::uint32_t>(capacity), offset};
    return grown;
}

// Room for four at first: elements of mixed content and items of three
// children are made with one block, at 16 bytes more in parents of two.
constexpr size_t kFirstBlockCapacity = 4;

}  // namespace

// An element fits a 96-byte heap chunk, a text node a 64-byte one.
static_assert(sizeof(void*) != 8 || sizeof(Element) <= 88, "an element grew");
static_assert(sizeof(void*) != 8 || sizeof(LeafNode) <= 48, "a text node grew");

long liveNodeCount() noexcept { return liveNodes.load(std::memory_order_relaxed); }

void countNodesMade(long count) noexcept { liveNodes.fetch_add(count, std::memory_order_relaxed); }

// ---- Node

// Counted alive where they are placed (placeNew, Document::make).
Node::Node(Kind kind, bool cdata) noexcept : kind_(kind), cdata_(cdata) {}

// Nodes die only in release, which counts them all at once.
Node::~Node() = default;

void Node::release() noexcept {
    assert(references_ > 0 && "a node released more often than retained");
    if (--references_ != 0) return;
    // Looked at once per release: the room is marked only for a checker.
    const bool marksRetired = ZORVIK_NODE_CHECKED_BUILD || ZORVIK_NODE_UNDER_VALGRIND();
    parent_ = nullptr;
    Node* pending = this;
    long died = 0;
    // Nodes placed together mostly die together: one count for a run of them.
    void* block = nullptr;
    long diedInBlock = 0;
    while (pending != nullptr) {
        Node* dying = pending;
        pending = dying->parent_;
        dying->parent_ = nullptr;
        const NodeSlab::Offset offset = dying->slabOffset_;
        if (offset == 0) {
            tearDown(dying, pending);
            ::operator delete(dying);
        } else {
            void* const itsBlock = NodeSlab::blockOf(dying, offset);
            const size_t size = marksRetired ? dying->placedBytes() : 0;
            tearDown(dying, pending);
            if (marksRetired) {
                ZORVIK_NODE_RETIRED_ASAN(dying, size);
                ZORVIK_NODE_RETIRED_VALGRIND(dying, size);
            }
            if (itsBlock != block) {
                if (block != nullptr) NodeSlab::released(block, diedInBlock);
                block = itsBlock;
                diedInBlock = 0;
            }
            ++diedInBlock;
        }
        ++died;
    }
    if (block != nullptr) NodeSlab::released(block, diedInBlock);
    liveNodes.fetch_sub(died, std::memory_order_relaxed);
}

void Node::changed() noexcept {
    if (document_ != nullptr) ++document_->editGeneration_;
}

void Node::adopt(Node& owned, size_t at) noexcept {
    assert(owned.parent_ == nullptr && "a node has one owner");
    owned.parent_ = this;
    owned.position_ = static_cast<std::uint32_t>(at);
    if (owned.document_ != document_) {
        // A node just made, as a parse makes them, has nothing under it to walk.
        const Element* element = owned.asElement();
        if (owned.childCount() == 0 && (element == nullptr || element->owned_ == nullptr))
            owned.document_ = document_;
        else
            owned.moveToDocument(document_);
    }
    changed();
}

void Node::moveToDocument(Document* document) noexcept {
    walkSubtree(
        *this,
        [document](Node& node) {
            node.document_ = document;
            if (Element* element = node.asElement()) {
                for (Node* owned : element->attributes()) owned->document_ = document;
                for (Node* owned : element->namespaces()) owned->document_ = document;
            }
        },
        [](Node&) {});
}

void Node::disown(Node* node) noexcept {
    node->changed();
    node->parent_ = nullptr;
    if (node->document_ != nullptr) node->moveToDocument(nullptr);
    node->release();
}

void Node::disownInto(Node* node, Node*& pending) noexcept {
    assert(node->references_ > 0 && "an owned node holds its owner's reference");
    node->parent_ = nullptr;
    if (--node->references_ == 0) {
        node->parent_ = pending;
        pending = node;
    } else if (node->document_ != nullptr) {
        node->moveToDocument(nullptr);  // it outlives its document
    }
}

void Node::renumber(NodeSpan nodes, size_t from) noexcept {
    for (size_t i = from; i < nodes.size(); ++i)
        nodes[i]->position_ = static_cast<std::uint32_t>(i);
}

bool Node::stringValue(std::string& out) const noexcept {
    try {
        if (const LeafNode* leaf = asLeaf()) {
            out = leaf->value();
            return true;
        }
        out.clear();
        walkSubtree(
            *this,
            [&out](const Node& node) {
                if (node.kind() == Kind::Text) out += static_cast<const LeafNode&>(node).value();
            },
            [](const Node&) {});
        return true;
    } catch (...) {
        return false;
    }
}

size_t Node::index() const noexcept {
    if (parent_ == nullptr) return 0;
    // A child's position is where its owner's list holds it.
    assert([this] {
        const auto* owner = static_cast<const ParentNode*>(parent_);
        const NodeSpan list =
            kind_ == Kind::Attribute   ? static_cast<const Element*>(owner)->attributes()
            : kind_ == Kind::Namespace ? static_cast<const Element*>(owner)->namespaces()
                                       : owner->children();
        return position_ < list.size() && list[position_] == this;
    }());
    return position_;
}

Node* Node::previousSibling() const noexcept {
    if (parent_ == nullptr || kind_ == Kind::Attribute || kind_ == Kind::Namespace) return nullptr;
    return position_ > 0 ? parent_->childAtIndex(position_ - 1) : nullptr;
}

Ref<Node> Node::copy() const noexcept {
    try {
        Ref<Node> top = shallowCopy();
        ParentNode* target = top->asParent();
        walkSubtree(
            *this,
            [&](const Node& node) {
                if (&node == this) return;
                Ref<Node> copied = node.shallowCopy();
                ParentNode* copiedParent = copied->asParent();
                target->appendChild(std::move(copied));
                if (copiedParent != nullptr) target = copiedParent;
            },
            [&](const Node& node) {
                if (&node != this) target = static_cast<ParentNode*>(target->parent());
            });
        return top;
    } catch (...) {
        return {};
    }
}

void Node::detach() noexcept {
    if (parent_ == nullptr) return;
    if (kind_ == Kind::Attribute || kind_ == Kind::Namespace) {
        Element* owner = static_cast<Element*>(parent_);
        owner->removeFrom(kind_, position_);
    } else {
        static_cast<ParentNode*>(parent_)->removeChildAtIndex(position_);
    }
}

const char* kindName(Kind kind) noexcept {
    static const char* const kNames[] = {
        "invalid", "document", "element", "attribute", "namespace", "processing instruction",
        "comment", "text",     "DTD",
    };
    const auto number = static_cast<size_t>(kind);
    return number < sizeof kNames / sizeof *kNames ? kNames[number] : "unknown";
}

int kindNumber(const Node* node) noexcept {
    return node != nullptr ? static_cast<int>(node->kind()) : 0;
}

// ---- LeafNode

namespace {

// An instruction, attribute, namespace declaration or DTD: a leaf with a name.
class NamedLeaf final : public LeafNode {
public:
    NamedLeaf(Kind kind, std::string&& name) noexcept
        : LeafNode(kind, false), name_(std::move(name)) {}

    const std::string* name() const noexcept override { return &name_; }

private:
    Ref<Node> shallowCopy() const override {
        return orThrow(LeafNode::make(kind(), name_, value()));
    }

    std::string name_;
};

bool isUnnamed(Kind kind) noexcept { return kind == Kind::Text || kind == Kind::Comment; }

// Where an empty value points: it needs no room of its own.
const char kNoText[] = "";

// Longer values go to a block of their own, so that a slab block still
// takes about a dozen nodes.
constexpr size_t kMostPlacedBehind = 160;

// The room behind a node just constructed at `memory`.
template <class T>
char* roomBehind(void* memory) noexcept {
    return static_cast<char*>(memory) + sizeof(T);
}

}  // namespace

// The class, and so the size, that each kind is made with.
size_t Node::placedSize(Kind kind) noexcept {
    if (kind == Kind::Element) return sizeof(Element);
    if (kind == Kind::Document) return sizeof(Document);
    return isUnnamed(kind) ? sizeof(LeafNode) : sizeof(NamedLeaf);
}

size_t Node::placedBytes() const noexcept {
    const size_t size = placedSize(kind_);
    if (asParent() != nullptr) return size;
    const auto* leaf = static_cast<const LeafNode*>(this);
    return leaf->valueBehind() ? size + leaf->textSize_ + 1 : size;
}

static_assert(alignof(Element) <= NodeSlab::kUnit && alignof(NamedLeaf) <= NodeSlab::kUnit,
              "a slab keeps nodes aligned");

void Node::tearDown(Node* dying, Node*& pending) noexcept {
    switch (dying->kind_) {
    case Kind::Element: {
        auto* element = static_cast<Element*>(dying);  // final: no virtual call
        element->Element::releaseOwned(pending);
        element->~Element();
        return;
    }
    case Kind::Text:
    case Kind::Comment:
        // Made as LeafNode itself (placedSize): its own destructor, called directly.
        static_cast<LeafNode*>(dying)->LeafNode::~LeafNode();
        return;
    case Kind::Attribute:
    case Kind::Namespace:
    case Kind::ProcessingInstruction:
    case Kind::DTD: static_cast<NamedLeaf*>(dying)->~NamedLeaf(); return;
    default:
        dying->releaseOwned(pending);
        dying->~Node();
        return;
    }
}

LeafNode::LeafNode(Kind kind, bool cdata) noexcept : Node(kind, cdata), text_(kNoText) {}

LeafNode::~LeafNode() {
    if (textSize_ != 0 && !valueBehind()) std::free(const_cast<char*>(text_));
}

bool LeafNode::valueBehind() const noexcept {
    // Only a node in a slab has room behind it, and no block of the heap
    // can start inside the slab's own block.
    return inSlab() && text_ == reinterpret_cast<const char*>(this) + placedSize(kind());
}

bool LeafNode::placesBehind(const NodeSlab* slab, size_t size) noexcept {
    return slab != nullptr && size != 0 && size <= kMostPlacedBehind;
}

bool LeafNode::takeValue(std::string_view text, char* room) noexcept {
    if (text.size() > kMaxValueSize) return false;
    const char* old = textSize_ != 0 && !valueBehind() ? text_ : nullptr;
    if (text.empty()) {
        text_ = kNoText;
    } else {
        char* to = room != nullptr ? room : static_cast<char*>(std::malloc(text.size() + 1));
        if (to == nullptr) return false;
        std::memmove(to, text.data(), text.size());
        to[text.size()] = '\0';
        text_ = to;
    }
    textSize_ = static_cast<std::uint32_t>(text.size());
    std::free(const_cast<char*>(old));  // after the copy: the text may be the old value
    return true;
}

Ref<LeafNode> LeafNode::make(Kind kind, std::string name, std::string_view value, bool cdata,
                             NodeSlab* slab) noexcept {
    if (isUnnamed(kind)) return makeUnnamed(kind, value, cdata, slab);
    const bool behind = placesBehind(slab, value.size());
    char* room = nullptr;
    Ref<LeafNode> node = Ref<LeafNode>::adopt(
        placeNew<NamedLeaf>(slab, behind ? value.size() + 1 : 0, [&](void* memory) {
            if (behind) room = roomBehind<NamedLeaf>(memory);
            return new (memory) NamedLeaf(kind, std::move(name));
        }));
    if (node && !node->takeValue(value, room)) return {};
    return node;
}

Ref<LeafNode> LeafNode::makeUnnamed(Kind kind, std::string_view value, bool cdata,
                                    NodeSlab* slab) noexcept {
    assert(isUnnamed(kind) && "a kind without name");
    const bool behind = placesBehind(slab, value.size());
    char* room = nullptr;
    Ref<LeafNode> node = Ref<LeafNode>::adopt(
        placeNew<LeafNode>(slab, behind ? value.size() + 1 : 0, [&](void* memory) {
            if (behind) room = roomBehind<LeafNode>(memory);
            return new (memory) LeafNode(kind, cdata);
        }));
    if (node && !node->takeValue(value, room)) return {};
    return node;
}

bool LeafNode::setStringValue(std::string_view text) noexcept {
    if (kind() == Kind::DTD) return false;
    // A value no longer than the one behind the node takes its room.
    const bool reuse = valueBehind() && text.size() <= textSize_ && !text.empty();
    if (!takeValue(text, reuse ? const_cast<char*>(text_) : nullptr)) return false;
    changed();
    return true;
}

void LeafNode::appendText(const char* data, size_t length) {
    if (length == 0) return;
    if (length > kMaxValueSize - textSize_) throw std::bad_alloc();
    const size_t size = size_t(textSize_) + length;
    char* joined = static_cast<char*>(std::malloc(size + 1));
    if (joined == nullptr) throw std::bad_alloc();
    std::memcpy(joined, text_, textSize_);
    std::memcpy(joined + textSize_, data, length);
    joined[size] = '\0';
    if (textSize_ != 0 && !valueBehind()) std::free(const_cast<char*>(text_));
    text_ = joined;
    textSize_ = static_cast<std::uint32_t>(size);
    changed();
}

Ref<Node> LeafNode::shallowCopy() const { return orThrow(makeUnnamed(kind(), value(), isCData())); }

// ---- ParentNode

ParentNode::~ParentNode() {
    if (childCount_ > 1) freeBlock(childSlots_);
}

bool ParentNode::accepts(const Node* child, const Node* replaced) const noexcept {
    if (child == nullptr || child->parent() != nullptr) return false;
    switch (child->kind()) {
    case Kind::Element:
    case Kind::Comment:
    case Kind::ProcessingInstruction: break;
    case Kind::Text:
        if (kind() == Kind::Document) return false;
        break;
    default: return false;
    }
    // The node would hold itself: it is this node's topmost ancestor. A node
    // without children can only be this one, which spares the walk up.
    if (child == this) return false;
    if (child->childCount() > 0) {
        const Node* top = this;
        while (top->parent() != nullptr) top = top->parent();
        if (top == child) return false;
    }
    if (kind() == Kind::Document && child->kind() == Kind::Element) {
        const Element* root = static_cast<const Document*>(this)->rootElement();
        if (root != nullptr && root != replaced) return false;
    }
    return true;
}

bool ParentNode::growChildren(NodeSlab* slab) noexcept {
    if (childCount_ == 0) return true;
    if (childCount_ >= kMaxListSize) return false;
    if (childCount_ == 1) {
        Node** slots = resizeBlock(nullptr, 0, kFirstBlockCapacity, slab);
        if (slots == nullptr) return false;
        slots[0] = onlyChild_;
        childSlots_ = slots;
        return true;
    }
    const size_t capacity = blockCapacity(childSlots_);
    if (childCount_ < capacity) return true;
    Node** slots =
        resizeBlock(childSlots_, childCount_, std::min(capacity * 2, kMaxListSize), slab);
    if (slots == nullptr) return false;
    childSlots_ = slots;
    return true;
}

bool ParentNode::addChild(Node* child) noexcept { return insertChild(child, childCount_); }

bool ParentNode::insertChild(Node* child, size_t index) noexcept {
    if (index > childCount_ || !accepts(child, nullptr) || !growChildren()) return false;
    Node** slots = slotsAfterGrowth();
    std::memmove(slots + index + 1, slots + index, (childCount_ - index) * sizeof(Node*));
    slots[index] = child;
    ++childCount_;
    child->retain();
    adopt(*child, index);
    renumber(children(), index + 1);
    return true;
}

bool ParentNode::replaceChildAtIndex(size_t index, Node* node) noexcept {
    if (index >= childCount_ || !accepts(node, childData()[index])) return false;
    Node* old = childData()[index];
    childData()[index] = node;
    node->retain();
    adopt(*node, index);
    disown(old);
    return true;
}

bool ParentNode::removeChildAtIndex(size_t index) noexcept {
    if (index >= childCount_) return false;
    Node** slots = childData();
    Node* old = slots[index];
    std::memmove(slots + index, slots + index + 1, (childCount_ - index - 1) * sizeof(Node*));
    if (--childCount_ == 1) {  // the one left goes back in place
        Node* only = slots[0];
        freeBlock(slots);
        onlyChild_ = only;
    } else if (childCount_ == 0) {
        onlyChild_ = nullptr;
    }
    renumber(children(), index);
    disown(old);
    return true;
}

void ParentNode::replaceAllChildren(Node* child) noexcept {
    const uint32_t count = childCount_;
    Node** const slots = childData();
    Node* const only = onlyChild_;
    onlyChild_ = child;
    childCount_ = 1;
    adopt(*child, 0);
    if (count == 1) {
        disown(only);
    } else if (count > 1) {
        for (uint32_t i = 0; i < count; ++i) disown(slots[i]);
        freeBlock(slots);
    }
}

void ParentNode::appendChild(Ref<Node> child, NodeSlab* slab) {
    if (!growChildren(slab)) throw std::bad_alloc();
    slotsAfterGrowth()[childCount_] = child.get();
    adopt(*child.leak(), childCount_++);
}

void ParentNode::insertBuilt(Ref<Node>* nodes, const size_t* before, size_t count, NodeSlab* slab) {
    if (count == 0) return;
    std::vector<Node*> added(count);
    const size_t present = childCount_;
    for (size_t i = 0; i < count; ++i) {
        added[i] = nodes[i].get();
        appendChild(std::move(nodes[i]), slab);
    }
    // Merged from the back, where the added nodes were appended.
    Node** slots = childData();
    size_t from = present;
    size_t to = present + count;
    for (size_t i = count; i > 0;) {
        if (from > before[i - 1]) {
            slots[--to] = slots[--from];
        } else {
            slots[--to] = added[--i];
        }
    }
    renumber(children(), before[0]);
}

void ParentNode::releaseOwned(Node*& pending) noexcept {
    for (Node* child : children()) disownInto(child, pending);
}

// ---- Element

Ref<Element> Element::make(std::string name, NodeSlab* slab) noexcept {
    return Ref<Element>::adopt(placeNew<Element>(
        slab, [&](void* memory) { return new (memory) Element(std::move(name)); }));
}

size_t Element::ownedBytes(size_t capacity) noexcept {
    return sizeof(OwnedLists) + capacity * sizeof(Node*);
}

Element::~Element() {
    if (owned_ != nullptr) retireList(owned_, ownedBytes(owned_->capacity), owned_->slabOffset);
}

NodeSpan Element::attributes() const noexcept {
    if (owned_ == nullptr) return NodeSpan(nullptr, 0);
    return NodeSpan(owned_->slots() + owned_->namespaces, owned_->attributes);
}

NodeSpan Element::namespaces() const noexcept {
    if (owned_ == nullptr) return NodeSpan(nullptr, 0);
    return NodeSpan(owned_->slots(), owned_->namespaces);
}

bool Element::setStringValue(std::string_view text) noexcept {
    Ref<Node> node = newText(text, false);
    if (!node) return false;
    replaceAllChildren(node.leak());
    return true;
}

Node* Element::attributeForName(std::string_view name) const noexcept {
    for (Node* attribute : attributes()) {
        if (*attribute->name() == name) return attribute;
    }
    return nullptr;
}

bool Element::reserveOwned(size_t more, NodeSlab* slab) noexcept {
    const size_t used = owned_ != nullptr ? size_t(owned_->namespaces) + owned_->attributes : 0;
    const size_t capacity = owned_ != nullptr ? owned_->capacity : 0;
    if (more <= capacity - used) return true;
    if (more > kMaxListSize - used) return false;
    const size_t wanted = std::min(std::max(used + more, capacity * 2), kMaxListSize);
    if (wanted > (std::numeric_limits<size_t>::max() - sizeof(OwnedLists)) / sizeof(Node*))
        return false;
    NodeSlab::Offset offset = owned_ != nullptr ? owned_->slabOffset : 0;
    auto* grown = static_cast<OwnedLists*>(
        growList(owned_, ownedBytes(capacity), offset, ownedBytes(used), ownedBytes(wanted), slab));
    if (grown == nullptr) return false;
    if (owned_ == nullptr) grown->namespaces = grown->attributes = 0;
    grown->capacity = static_cast<std::uint32_t>(wanted);
    grown->slabOffset = offset;
    owned_ = grown;
    return true;
}

bool Element::attach(Kind kind, Node* node) noexcept {
    if (node == nullptr || node->kind() != kind || node->parent() != nullptr) return false;
    const std::string& name = *node->name();
    const NodeSpan list = kind == Kind::Attribute ? attributes() : namespaces();
    size_t at = 0;
    while (at < list.size() && *list[at]->name() != name) ++at;
    Node* old = nullptr;
    if (at < list.size()) {
        Node** slot = owned_->slots() + (kind == Kind::Attribute ? owned_->namespaces : 0) + at;
        old = *slot;
        *slot = node;
    } else {
        if (!reserveOwned(1)) return false;
        Node** slots = owned_->slots();
        if (kind == Kind::Namespace) {
            // The attributes after the declarations move up by one.
            std::memmove(slots + owned_->namespaces + 1, slots + owned_->namespaces,
                         owned_->attributes * sizeof(Node*));
            slots[owned_->namespaces++] = node;
        } else {
            slots[owned_->namespaces + owned_->attributes++] = node;
        }
    }
    node->retain();
    adopt(*node, at);
    if (old != nullptr) disown(old);  // the same name gives way
    return true;
}

bool Element::addAttribute(Node* attribute) noexcept { return attach(Kind::Attribute, attribute); }

bool Element::addNamespace(Node* declaration) noexcept {
    return attach(Kind::Namespace, declaration);
}

void Element::removeAttributeForName(std::string_view name) noexcept {
    if (Node* attribute = attributeForName(name)) removeFrom(Kind::Attribute, attribute->index());
}

void Element::removeFrom(Kind kind, size_t at) noexcept {
    Node** slots = owned_->slots();
    const size_t first = kind == Kind::Attribute ? owned_->namespaces : 0;
    const size_t total = size_t(owned_->namespaces) + owned_->attributes;
    Node* old = slots[first + at];
    std::memmove(slots + first + at, slots + first + at + 1,
                 (total - first - at - 1) * sizeof(Node*));
    if (kind == Kind::Attribute) {
        --owned_->attributes;
        renumber(attributes(), at);
    } else {
        --owned_->namespaces;
        renumber(namespaces(), at);
    }
    disown(old);
}

std::optional<std::string_view> Element::namespaceURIForPrefix(
    std::string_view prefix) const noexcept {
    for (const Node* node = this; node != nullptr; node = node->parent()) {
        const Element* element = node->asElement();
        if (element == nullptr) break;
        for (const Node* declaration : element->namespaces()) {
            if (*declaration->name() == prefix)
                return static_cast<const LeafNode*>(declaration)->value();
        }
    }
    return std::nullopt;
}

void Element::appendOwned(Kind kind, Ref<Node> node) {
    if (!reserveOwned(1)) throw std::bad_alloc();
    Node** slots = owned_->slots();
    size_t at;
    if (kind == Kind::Namespace) {
        std::memmove(slots + owned_->namespaces + 1, slots + owned_->namespaces,
                     owned_->attributes * sizeof(Node*));
        at = owned_->namespaces++;
        slots[at] = node.get();
    } else {
        at = owned_->attributes++;
        slots[owned_->namespaces + at] = node.get();
    }
    adopt(*node.leak(), at);
}

Ref<Node> Element::shallowCopy() const {
    Ref<Element> copied = orThrow(make(name_));
    const NodeSpan declarations = namespaces();
    const NodeSpan attributeList = attributes();
    if (!copied->reserveOwned(declarations.size() + attributeList.size())) throw std::bad_alloc();
    for (const Node* declaration : declarations)
        copied->appendOwned(Kind::Namespace, orThrow(declaration->copy()));
    for (const Node* attribute : attributeList)
        copied->appendOwned(Kind::Attribute, orThrow(attribute->copy()));
    return copied;
}

void Element::releaseOwned(Node*& pending) noexcept {
    ParentNode::releaseOwned(pending);
    for (Node* attribute : attributes()) disownInto(attribute, pending);
    for (Node* declaration : namespaces()) disownInto(declaration, pending);
}

// ---- new nodes for callers

Ref<Element> elementWithName(std::string_view name) noexcept {
    try {
        std::string qualified(name);
        if (!isXmlName(qualified)) return {};
        return Element::make(std::move(qualified));
    } catch (...) {
        return {};
    }
}

Ref<Node> attributeWithName(std::string_view name, std::string_view value) noexcept {
    try {
        std::string qualified(name);
        if (!isXmlName(qualified)) return {};
        return LeafNode::make(Kind::Attribute, std::move(qualified), value);
    } catch (...) {
        return {};
    }
}

Ref<Node> namespaceWithName(std::string_view prefix, std::string_view uri) noexcept {
    try {
        std::string name(prefix);
        if (!isPrefix(name)) return {};
        return LeafNode::make(Kind::Namespace, std::move(name), uri);
    } catch (...) {
        return {};
    }
}

Ref<Node> newText(std::string_view text, bool cdata) noexcept {
    try {
        return LeafNode::makeUnnamed(Kind::Text, text, cdata);
    } catch (...) {
        return {};
    }
}

Ref<Document> documentWithRootElement(Element* root) noexcept {
    Ref<Document> document = Document::make();
    if (document && root != nullptr && !document->addChild(root)) return {};
    return document;
}

}  // namespace engine
}  // namespace zorvik
