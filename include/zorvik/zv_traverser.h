/**
 * \file zorvik/zv_traverser.h
 * \brief The traverser API of libzorvik.so as plain functions, usable from C and C++.
 *
 * A document (CZvDocument) owns every cursor (CZvTraverser), cursor list,
 * node-info record and buffer obtained from it, until zvCloseDoc(): the
 * caller frees none of them. Both types are opaque to C. A null cursor result
 * is an empty result when zvGetLastError() gives ::ZV_ERR_NONE, else a failure.
 */
#ifndef ZORVIK_ZV_TRAVERSER_H
#define ZORVIK_ZV_TRAVERSER_H

#include "zorvik/export.h"
#include "zorvik/zv_nodeinfo.h"

#ifdef __cplusplus
class CZvDocument;
class CZvTraverser;
#else
typedef struct CZvDocument CZvDocument;
typedef struct CZvTraverser CZvTraverser;
#endif

/* Last-error codes. */
#define ZV_ERR_NONE 0u     /**< an empty result: no child, attribute, hit or sibling */
#define ZV_ERR_FAILED 100u /**< a handle API call failed */
#define ZV_ERR_PARAM 101u  /**< a bad argument, option or operation code */
#define ZV_ERR_EXISTS 102u /**< the document object already holds a document */
#define ZV_ERR_MEMORY 103u /**< an allocation failed */

/* Serialization option bits. */
#define ZV_SER_XML 0x1u        /**< with the XML text */
#define ZV_SER_BUFFER 0x2u     /**< into a buffer */
#define ZV_SER_DEFAULT 0x1000u /**< the full form for the destination given */

/* Operation codes of zvModifyNode. */
#define ZV_OP_REMOVE 0x1222u        /**< remove the cursor's node */
#define ZV_OP_MODIFY 0x3438u        /**< replace the value with the record's value */
#define ZV_OP_ADD_ATTRIBUTE 0x5D4Au /**< set the attribute named by the record */
#define ZV_OP_ADD_CHILD 0x7960u     /**< append the record's whole subtree */

ZORVIK_C_BEGIN

/**
 * A new document object with its document. With a path the file is loaded
 * (bytes, size and root name unused); else bytes and size are a container,
 * or both absent for a new document whose root is pszRootName.
 * \param ppDoc out: the document object, to free with zvCloseDoc()
 * \param ppRoot out: a cursor on the root element, owned by the document
 * \param pszFilePath an XML file's path, or null
 * \param pBytes a container, or null
 * \param size the container's length, 0 without one
 * \param pszRootName the new document's root name; null for "root"
 * \return 0 with both outs written; otherwise the handle API's code or 1
 *         (nothing to free then).
 */
ZORVIK_EXPORT unsigned int zvCreateDoc(CZvDocument** ppDoc, CZvTraverser** ppRoot,
                                       const char* pszFilePath, const unsigned char* pBytes,
                                       unsigned long size, const char* pszRootName);
/**
 * Destroys the document object with every cursor, record and buffer it handed out.
 * \param pDoc the document object; null is ignored
 */
ZORVIK_EXPORT void zvCloseDoc(CZvDocument* pDoc);
/**
 * Saves or serializes the document. A path with ::ZV_SER_XML (or
 * ::ZV_SER_DEFAULT) saves the XML text; no path gives a buffer owned by the
 * document: ::ZV_SER_XML | ::ZV_SER_BUFFER (or ::ZV_SER_DEFAULT) the container,
 * ::ZV_SER_BUFFER the application data alone.
 * \param pDoc the document object
 * \param pszFilePath the file's path, or null for a buffer
 * \param ppBuffer out: the buffer (no path); it stays the document's and unchanged
 * \param pSize out: the buffer's size
 * \param options the ZV_SER_ bits
 * \return 0; 2 for a bad argument or option; otherwise the handle API's code or 1.
 */
ZORVIK_EXPORT unsigned int zvSerializeDoc(CZvDocument* pDoc, const char* pszFilePath,
                                          const unsigned char** ppBuffer, unsigned long* pSize,
                                          unsigned int options);
/**
 * Replaces the document's application data with a copy of the bytes given.
 * \param pDoc the document object
 * \param pAppData the new data; may be null only with size 0
 * \param size its length; 0 clears the application data
 * \return 0, 2 for a bad argument, or the handle API's code.
 */
ZORVIK_EXPORT unsigned int zvSetAppData(CZvDocument* pDoc, const unsigned char* pAppData,
                                        unsigned long size);
/**
 * The document's last-error code (a ZV_ERR_ value), set by the last failing
 * or empty operation.
 * \param pDoc the document object
 * \return the code; 0 for a null document.
 */
ZORVIK_EXPORT unsigned int zvGetLastError(CZvDocument* pDoc);

/**
 * A cursor on the parent element (an attribute's owner element).
 * \param pNode a cursor
 * \return the new cursor, owned by the document, or null.
 */
ZORVIK_EXPORT CZvTraverser* zvGetParent(CZvTraverser* pNode);
/**
 * A list of cursors on attributes.
 * \param pNode a cursor on an element
 * \param pszName null: all attributes, then the namespace declarations; else
 *        the attribute of that name ("@name")
 * \return the list's first cursor, owned by the document, or null.
 */
ZORVIK_EXPORT CZvTraverser* zvGetAttribute(CZvTraverser* pNode, const char* pszName);
/**
 * A list of cursors on child elements.
 * \param pNode a cursor on an element
 * \param pszName null: all child elements; else an XPath expression relative to the node
 * \return the list's first cursor, owned by the document, or null.
 */
ZORVIK_EXPORT CZvTraverser* zvGetChild(CZvTraverser* pNode, const char* pszName);
/**
 * A cursor on the next sibling element.
 * \param pNode a cursor on an element
 * \return the new cursor, owned by the document, or null (last error ::ZV_ERR_NONE
 *         when there is none).
 */
ZORVIK_EXPORT CZvTraverser* zvGetNextSibling(CZvTraverser* pNode);
/**
 * The number of cursors in the cursor's list.
 * \param pNode a cursor
 * \return the number; 0 for null.
 */
ZORVIK_EXPORT unsigned long zvListGetCount(CZvTraverser* pNode);
/**
 * The next cursor of the cursor's list.
 * \param pNode a cursor
 * \return the next cursor, or null at the end.
 */
ZORVIK_EXPORT CZvTraverser* zvListGetNext(CZvTraverser* pNode);
/**
 * Reads the cursor's node and everything below it into a record.
 * \param pNode a cursor
 * \param ppInfo out: the record; it belongs to the document: read it, never
 *        change or free it
 * \return 0 with the out written, otherwise 1 or 2.
 */
ZORVIK_EXPORT unsigned int zvReadNode(CZvTraverser* pNode, const zvnodeinfo_t** ppInfo);
/**
 * Edits at a cursor: removes its node, replaces its value, sets an attribute
 * or appends a subtree.
 * \param pNode a cursor
 * \param pInfo the record; only read, and may be null for ::ZV_OP_REMOVE
 * \param operation one of the ZV_OP_ codes
 * \return the cursor to go on with (owned by the document), or null.
 */
ZORVIK_EXPORT CZvTraverser* zvModifyNode(CZvTraverser* pNode, const zvnodeinfo_t* pInfo,
                                         unsigned int operation);
/**
 * A list of cursors on the nodes an XPath 1.0 expression selects.
 * \param pNode the context cursor
 * \param pszXPath the expression
 * \param pszNamespaces namespace declarations ("xmlns:p='urn:p' ...") for the
 *        expression's prefixes, or null
 * \return the list's first cursor, owned by the document, or null.
 */
ZORVIK_EXPORT CZvTraverser* zvXPathSelectNodes(CZvTraverser* pNode, const char* pszXPath,
                                               const char* pszNamespaces);

ZORVIK_C_END

#endif
