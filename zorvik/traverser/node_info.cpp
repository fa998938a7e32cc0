// Releasing node-info records. Records nest as deep as the tree they describe,
// so the walk keeps its way back in the records it is freeing instead of on
// the call stack: it needs no memory and cannot fail.
#include <cstdlib>

#include "zorvik/zv_nodeinfo.h"

namespace {

// A record's strings and attribute pairs; its children are left.
void releaseOwnFields(zvnodeinfo_t* info) {
    std::free(info->name);
    std::free(info->value);
    std::free(info->nsuri);
    info->name = nullptr;
    info->value = nullptr;
    info->nsuri = nullptr;
    if (info->attrs != nullptr) {
        for (unsigned long i = 0; i < info->nattrs; ++i) {
            std::free(info->attrs[i].name);
            std::free(info->attrs[i].value);
        }
        std::free(info->attrs);
    }
    info->attrs = nullptr;
    info->nattrs = 0;
}

}  // namespace

void free_contentsof(zvnodeinfo_t* info) {
    if (info == nullptr) return;
    releaseOwnFields(info);
    // While a record's children are released, its (already zero) nattrs counts
    // the children done and each child's (already released) name points back
    // to its parent.
    zvnodeinfo_t* current = info;
    while (current != nullptr) {
        if (current->children != nullptr && current->nattrs < current->nchildren) {
            zvnodeinfo_t* child = &current->children[current->nattrs++];
            releaseOwnFields(child);
            child->name = reinterpret_cast<char*>(current);
            current = child;
            continue;
        }
        std::free(current->children);
        current->children = nullptr;
        current->nchildren = 0;
        current->nattrs = 0;
        zvnodeinfo_t* parent =
            current == info ? nullptr : reinterpret_cast<zvnodeinfo_t*>(current->name);
        current->name = nullptr;
        current = parent;
    }
}

void free_nodeinfo(zvnodeinfo_t* info) {
    free_contentsof(info);
    std::free(info);
}
