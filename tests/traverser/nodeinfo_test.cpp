// The node-info record: its byte layout, shared with callers, and releasing
// it at every nesting level.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "zorvik/zv_nodeinfo.h"

namespace {

// Record strings must come from the heap, since releasing a record frees them; a literal could not
// be placed there.
char* dup(const char* text) { return strdup(text); }

// name/value plus n attribute pairs, no children.
void fill(zvnodeinfo_t* info, const char* name, unsigned long nattrs) {
    info->name = dup(name);
    info->value = dup("v");
    info->nsuri = dup("urn:x");
    info->nattrs = nattrs;
    // calloc leaves the pairs null until the loop sets them, and a count of 0 goes with a null
    // array rather than an empty allocation.
    info->attrs = nattrs ? static_cast<zvattr_t*>(std::calloc(nattrs, sizeof(zvattr_t))) : nullptr;
    for (unsigned long i = 0; i < nattrs; ++i) {
        info->attrs[i].name = dup("a");
        info->attrs[i].value = dup("b");
    }
}

// Returns the first of n zero-filled children, so a child that is never filled still has null
// pointers and zero counts when the parent is released.
zvnodeinfo_t* addChildren(zvnodeinfo_t* info, unsigned long n) {
    info->nchildren = n;
    info->children = static_cast<zvnodeinfo_t*>(std::calloc(n, sizeof(zvnodeinfo_t)));
    return info->children;
}

// The unary plus turns each field into a temporary value. EXPECT_EQ takes its arguments by
// reference, and a reference cannot bind to a packed field that may be misaligned. cdata is left
// out because releasing does not clear it.
void expectEmpty(const zvnodeinfo_t& info) {
    EXPECT_EQ(+info.name, nullptr);
    EXPECT_EQ(+info.value, nullptr);
    EXPECT_EQ(+info.nsuri, nullptr);
    EXPECT_EQ(+info.nattrs, 0u);
    EXPECT_EQ(+info.attrs, nullptr);
    EXPECT_EQ(+info.nchildren, 0u);
    EXPECT_EQ(+info.children, nullptr);
}

TEST(NodeInfoLayout, FieldsSitAtTheirFourBytePackedOffsets) {
    // One row per field: the actual offset, then the expected one with 8-byte and with 4-byte
    // pointers and longs.
    struct Field {
        size_t offset;
        size_t lp64;
        size_t ilp32;
    };
    const Field fields[] = {
        {offsetof(zvnodeinfo_t, name), 0, 0},        {offsetof(zvnodeinfo_t, value), 8, 4},
        {offsetof(zvnodeinfo_t, cdata), 16, 8},      {offsetof(zvnodeinfo_t, nsuri), 20, 12},
        {offsetof(zvnodeinfo_t, nattrs), 28, 16},    {offsetof(zvnodeinfo_t, attrs), 36, 20},
        {offsetof(zvnodeinfo_t, nchildren), 44, 24}, {offsetof(zvnodeinfo_t, children), 52, 28},
    };
    // With 8-byte pointers, cdata takes bytes 16 to 19 and nsuri follows at 20, where natural
    // alignment would give 24. The last field starts at 52, so the record ends at 60. With 4-byte
    // pointers it is eight fields of 4 bytes, 32 in all.
    const bool lp64 = sizeof(void*) == 8;
    for (const Field& f : fields) EXPECT_EQ(f.offset, lp64 ? f.lp64 : f.ilp32);
    EXPECT_EQ(sizeof(zvnodeinfo_t), lp64 ? 60u : 32u);
    EXPECT_EQ(sizeof(zvattr_t), 2 * sizeof(void*));
    EXPECT_EQ(offsetof(zvattr_t, value), sizeof(void*));
    EXPECT_EQ(alignof(zvnodeinfo_t), 4u);
}

TEST(NodeInfoLayout, ChildrenArrayStrideIsTheRecordSize) {
    zvnodeinfo_t children[2] = {};
    // Subtracting byte pointers gives the distance in bytes; subtracting the record pointers would
    // give 1 whatever the size.
    const unsigned char* first = reinterpret_cast<const unsigned char*>(&children[0]);
    const unsigned char* second = reinterpret_cast<const unsigned char*>(&children[1]);
    EXPECT_EQ(static_cast<size_t>(second - first), sizeof(void*) == 8 ? 60u : 32u);
}

TEST(FreeContentsOf, NullAndZeroFilledRecordsAreHarmless) {
    free_contentsof(nullptr);
    // The record lives on the stack, so only its contents may be released; free_nodeinfo also
    // releases the record itself and is for heap records.
    zvnodeinfo_t info = {};
    free_contentsof(&info);
    expectEmpty(info);
    free_nodeinfo(nullptr);
}

TEST(FreeContentsOf, ReleasesEveryLevelAndKeepsCdata) {
    zvnodeinfo_t info = {};
    fill(&info, "top", 2);
    info.cdata = 1;
    zvnodeinfo_t* child = addChildren(&info, 1);
    fill(child, "child", 1);
    child->cdata = 1;
    // Three levels with 2, 1, 0 and 3 pairs, so releasing has to cope with nodes that have an
    // attribute array and one that has none.
    zvnodeinfo_t* grandchildren = addChildren(child, 2);
    fill(&grandchildren[0], "g0", 0);
    fill(&grandchildren[1], "g1", 3);
    free_contentsof(&info);  // memcheck and LeakSanitizer see every level go
    expectEmpty(info);
    EXPECT_EQ(+info.cdata, 1u);
}

TEST(FreeContentsOf, PartlyFilledRecordIsReleased) {
    // As a failed read leaves it: arrays allocated, later entries still empty.
    zvnodeinfo_t info = {};
    info.name = dup("x");
    info.nattrs = 3;
    info.attrs = static_cast<zvattr_t*>(std::calloc(3, sizeof(zvattr_t)));
    info.attrs[0].name = dup("a");
    zvnodeinfo_t* children = addChildren(&info, 4);
    // Three of the four children stay zero-filled, as do two of the three pairs, so release must
    // accept null strings inside arrays that the counts say are full.
    children[0].name = dup("c");
    free_contentsof(&info);
    expectEmpty(info);
}

// Counts of 5 and 7 beside null arrays must not lead to a dereference, and both must be back at 0
// afterwards.
TEST(FreeContentsOf, CountsWithoutArraysAreNotFollowed) {
    zvnodeinfo_t info = {};
    info.nattrs = 5;
    info.nchildren = 7;
    free_contentsof(&info);
    expectEmpty(info);
}

TEST(FreeContentsOf, AVeryDeepRecordDoesNotExhaustTheStack) {
    // A release that recursed would need one stack frame per level, 200000 of them here.
    const unsigned long depth = 200000;
    zvnodeinfo_t* top = static_cast<zvnodeinfo_t*>(std::calloc(1, sizeof(zvnodeinfo_t)));
    zvnodeinfo_t* current = top;
    for (unsigned long i = 0; i < depth; ++i) {
        current->name = dup("d");
        current = addChildren(current, 1);
    }
    // top came from calloc, so free_nodeinfo can release the record along with its contents.
    free_nodeinfo(top);
}

TEST(FreeContentsOf, WideAndDeepMixReleasesAll) {
    zvnodeinfo_t info = {};
    fill(&info, "root", 1);
    zvnodeinfo_t* level = addChildren(&info, 3);
    for (int i = 0; i < 3; ++i) {
        fill(&level[i], "mid", 2);
        zvnodeinfo_t* leaves = addChildren(&level[i], 2);
        fill(&leaves[0], "leaf", 0);
        fill(&leaves[1], "leaf", 1);
    }
    free_contentsof(&info);
    expectEmpty(info);
}

}  // namespace
