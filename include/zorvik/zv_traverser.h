/* The traverser API of libzorvik.so as plain functions, usable from C and C++.
 * A document (CZvDocument) owns every cursor (CZvTraverser), cursor list,
 * node-info record and buffer obtained from it, until zvCloseDoc. Both types
 * are opaque to C. A null cursor result is an empty result when zvGetLastError
 * gives ZV_ERR_NONE, else a failure. */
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
#define ZV_ERR_NONE 0u     /* an empty result: no child, attribute, hit or sibling */
#define ZV_ERR_FAILED 100u /* a handle API call failed */
#define ZV_ERR_PARAM 101u  /* a bad argument, option or operation code */
#define ZV_ERR_EXISTS 102u /* the document object already holds a document */
#define ZV_ERR_MEMORY 103u /* an allocation failed */

/* Serialization option bits. */
#define ZV_SER_XML 0x1u        /* with the XML text */
#define ZV_SER_BUFFER 0x2u     /* into a buffer */
#define ZV_SER_DEFAULT 0x1000u /* the full form for the destination given */

/* Operation codes of zvModifyNode. */
#define ZV_OP_REMOVE 0x1222u        /* remove the cursor's node */
#define ZV_OP_MODIFY 0x3438u        /* replace the value with the record's value */
#define ZV_OP_ADD_ATTRIBUTE 0x5D4Au /* set the attribute named by the record */
#define ZV_OP_ADD_CHILD 0x7960u     /* append the record's whole subtree */

ZORVIK_C_BEGIN

/* With a path the file is loaded (bytes, size and root name unused); else
 * bytes and size are a container, or both absent for a new document whose
 * root is pszRootName ("root" when null). 0 with both outs written. */
ZORVIK_EXPORT unsigned int zvCreateDoc(CZvDocument** ppDoc, CZvTraverser** ppRoot,
                                       const char* pszFilePath, const unsigned char* pBytes,
                                       unsigned long size, const char* pszRootName);
/* Destroys the document with every cursor, record and buffer it handed out. */
ZORVIK_EXPORT void zvCloseDoc(CZvDocument* pDoc);
/* A path with ZV_SER_XML (or ZV_SER_DEFAULT) saves the XML text; no path
 * gives a buffer owned by the document: ZV_SER_XML|ZV_SER_BUFFER (or
 * ZV_SER_DEFAULT) the container, ZV_SER_BUFFER the application data alone. */
ZORVIK_EXPORT unsigned int zvSerializeDoc(CZvDocument* pDoc, const char* pszFilePath,
                                          const unsigned char** ppBuffer, unsigned long* pSize,
                                          unsigned int options);
ZORVIK_EXPORT unsigned int zvSetAppData(CZvDocument* pDoc, const unsigned char* pAppData,
                                        unsigned long size);
ZORVIK_EXPORT unsigned int zvGetLastError(CZvDocument* pDoc);

ZORVIK_EXPORT CZvTraverser* zvGetParent(CZvTraverser* pNode);
/* Null name: all attributes, then namespace declarations; else "@name". */
ZORVIK_EXPORT CZvTraverser* zvGetAttribute(CZvTraverser* pNode, const char* pszName);
/* Null name: all child elements; else an XPath expression relative to the node. */
ZORVIK_EXPORT CZvTraverser* zvGetChild(CZvTraverser* pNode, const char* pszName);
ZORVIK_EXPORT CZvTraverser* zvGetNextSibling(CZvTraverser* pNode);
ZORVIK_EXPORT unsigned long zvListGetCount(CZvTraverser* pNode);
ZORVIK_EXPORT CZvTraverser* zvListGetNext(CZvTraverser* pNode);
/* The record belongs to the document: read it, never change or free it. */
ZORVIK_EXPORT unsigned int zvReadNode(CZvTraverser* pNode, const zvnodeinfo_t** ppInfo);
/* One of the ZV_OP_ codes; the record is only read (may be null for ZV_OP_REMOVE). */
ZORVIK_EXPORT CZvTraverser* zvModifyNode(CZvTraverser* pNode, const zvnodeinfo_t* pInfo,
                                         unsigned int operation);
ZORVIK_EXPORT CZvTraverser* zvXPathSelectNodes(CZvTraverser* pNode, const char* pszXPath,
                                               const char* pszNamespaces);

ZORVIK_C_END

#endif
