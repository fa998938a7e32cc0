/* The node-info record of the traverser API: a node's name, value, CDATA flag,
 * attributes and child elements as nested records. Reading a cursor fills one;
 * adding a subtree takes one built by the caller. The layout is 4-byte packed
 * and part of the interface: 60 bytes a record on 64-bit builds, 32 on 32-bit. */
#ifndef ZORVIK_ZV_NODEINFO_H
#define ZORVIK_ZV_NODEINFO_H

#include <stddef.h>

#include "zorvik/export.h"

ZORVIK_C_BEGIN

#pragma pack(push, 4)

typedef struct zvattr_t {
    char* name;
    char* value;
} zvattr_t;

typedef struct zvnodeinfo_t {
    char* name;         /* element or attribute name */
    char* value;        /* the node's value */
    unsigned int cdata; /* 0 or 1 */
    char* nsuri;        /* default namespace for add; null when read */
    unsigned long nattrs;
    zvattr_t* attrs;
    unsigned long nchildren;
    struct zvnodeinfo_t* children;
} zvnodeinfo_t;

#pragma pack(pop)

/* Releases every string and array the record points to, at every nesting
 * level, and nulls them; the record itself and cdata stay. Null is ignored.
 * Everything must come from malloc/calloc/strdup. */
ZORVIK_EXPORT void free_contentsof(zvnodeinfo_t* info);
/* free_contentsof, then free() of the record itself. */
ZORVIK_EXPORT void free_nodeinfo(zvnodeinfo_t* info);

ZORVIK_C_END

#if defined(__cplusplus)
#define ZV_NODEINFO_ASSERT(cond, text) static_assert(cond, text)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define ZV_NODEINFO_ASSERT(cond, text) _Static_assert(cond, text)
#endif

#ifdef ZV_NODEINFO_ASSERT
#if defined(__LP64__)
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, name) == 0, "zvnodeinfo_t.name");
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, value) == 8, "zvnodeinfo_t.value");
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, cdata) == 16, "zvnodeinfo_t.cdata");
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, nsuri) == 20, "zvnodeinfo_t.nsuri");
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, nattrs) == 28, "zvnodeinfo_t.nattrs");
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, attrs) == 36, "zvnodeinfo_t.attrs");
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, nchildren) == 44, "zvnodeinfo_t.nchildren");
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, children) == 52, "zvnodeinfo_t.children");
ZV_NODEINFO_ASSERT(sizeof(zvnodeinfo_t) == 60, "zvnodeinfo_t size");
ZV_NODEINFO_ASSERT(offsetof(zvattr_t, value) == 8, "zvattr_t.value");
ZV_NODEINFO_ASSERT(sizeof(zvattr_t) == 16, "zvattr_t size");
#else
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, name) == 0, "zvnodeinfo_t.name");
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, value) == 4, "zvnodeinfo_t.value");
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, cdata) == 8, "zvnodeinfo_t.cdata");
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, nsuri) == 12, "zvnodeinfo_t.nsuri");
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, nattrs) == 16, "zvnodeinfo_t.nattrs");
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, attrs) == 20, "zvnodeinfo_t.attrs");
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, nchildren) == 24, "zvnodeinfo_t.nchildren");
ZV_NODEINFO_ASSERT(offsetof(zvnodeinfo_t, children) == 28, "zvnodeinfo_t.children");
ZV_NODEINFO_ASSERT(sizeof(zvnodeinfo_t) == 32, "zvnodeinfo_t size");
ZV_NODEINFO_ASSERT(offsetof(zvattr_t, value) == 4, "zvattr_t.value");
ZV_NODEINFO_ASSERT(sizeof(zvattr_t) == 8, "zvattr_t size");
#endif
#undef ZV_NODEINFO_ASSERT
#endif

#endif
