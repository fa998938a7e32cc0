/**
 * \file zorvik/zv_nodeinfo.h
 * \brief The node-info record of the traverser API.
 *
 * A node's name, value, CDATA flag, attributes and child elements as nested
 * records. Reading a cursor fills one (zvReadNode()), which belongs to the
 * document; adding a subtree (zvModifyNode()) takes one built by the caller,
 * which stays the caller's. The layout is 4-byte packed and part of the
 * interface: 60 bytes a record on 64-bit builds, 32 on 32-bit.
 */
#ifndef ZORVIK_ZV_NODEINFO_H
#define ZORVIK_ZV_NODEINFO_H

#include <stddef.h>

#include "zorvik/export.h"

ZORVIK_C_BEGIN

#pragma pack(push, 4)

/** One attribute or namespace declaration of a record. */
typedef struct zvattr_t {
    char* name;  /**< its qualified name ("xmlns:p" for a declaration) */
    char* value; /**< its value */
} zvattr_t;

/** One element (or attribute) with everything below it. */
typedef struct zvnodeinfo_t {
    char* name;                    /**< element or attribute name */
    char* value;                   /**< the node's value: its first text */
    unsigned int cdata;            /**< 0 or 1: whether the value is a CDATA section */
    char* nsuri;                   /**< default namespace for add; null when read */
    unsigned long nattrs;          /**< the number of entries of attrs */
    zvattr_t* attrs;               /**< the attributes, then the namespace declarations */
    unsigned long nchildren;       /**< the number of entries of children */
    struct zvnodeinfo_t* children; /**< the child elements */
} zvnodeinfo_t;

#pragma pack(pop)

/**
 * Releases every string and array the record points to, at every nesting
 * level, and nulls them; the record itself and cdata stay. For records the
 * caller built: everything must come from malloc(), calloc() or strdup().
 * Records zvReadNode() gives belong to the document and are never freed so.
 * \param info the record; null is ignored
 */
ZORVIK_EXPORT void free_contentsof(zvnodeinfo_t* info);
/**
 * free_contentsof(), then free() of the record itself.
 * \param info the record, from malloc() or calloc(); null is ignored
 */
ZORVIK_EXPORT void free_nodeinfo(zvnodeinfo_t* info);

ZORVIK_C_END

/** \cond */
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
/** \endcond */

#endif
