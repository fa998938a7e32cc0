/**
 * \file zorvik/zorvik.h
 * \brief The handle API of libzorvik.so: plain functions, usable from C and C++.
 *
 * Documents are opaque handles made by CreateDocByBin(), CreateDocByFile() or
 * CreateNewDoc() and freed with DeleteDoc(). Element handles are opaque too:
 * every handle a function returns is new, holds its own reference to one node
 * and belongs to the caller until DeleteNode(); two calls for the same node
 * give two handles. Freeing a handle never changes the document, and a node
 * taken out of its tree lives while a handle holds it.
 *
 * Functions that return a handle or a size report through `*pErrCode`; the
 * others return their code. The codes are those of ::ZorvikResultCode. Every
 * failure also writes a log record that says why.
 *
 * Text getters follow one size protocol: a null buffer asks for the length
 * in bytes (without the NUL); a buffer needs the length + 1 bytes, and a
 * shorter one is left untouched and gives ::ZORVIK_BUFFER_TOO_SMALL. Texts
 * going in and out are UTF-8; text an edit would put into a tree must hold
 * only characters XML 1.0 can carry, and names must be XML names
 * (an NCName, or two joined by a colon): anything else is refused with
 * ::ZORVIK_FAILED and leaves the tree unchanged.
 */
#ifndef ZORVIK_ZORVIK_H
#define ZORVIK_ZORVIK_H

#include <stdbool.h>

#include "zorvik/export.h"
#include "zorvik/version.h"

ZORVIK_C_BEGIN

/** Result codes of the handle API and of the adapter classes (the values are fixed). */
enum ZorvikResultCode {
    ZORVIK_OK = 0,               /**< success */
    ZORVIK_FAILED = 1,           /**< failure; the log says why */
    ZORVIK_BAD_PARAMETER = 2,    /**< a required pointer is null */
    ZORVIK_BUFFER_TOO_SMALL = 3, /**< the buffer given is shorter than the result */
    ZORVIK_NO_MATCH = 4,         /**< an XPath expression selected nothing */
    ZORVIK_ROOT_NOT_CLOSED = 6   /**< the root element of a container never closes */
};

/** What the bytes given to CreateDocByBin() are (its `kind` argument). */
enum ZorvikDocumentKind {
    ZORVIK_KIND_XML_TEXT = 0, /**< XML text only; so is any kind but ::ZORVIK_KIND_CONTAINER */
    ZORVIK_KIND_CONTAINER = 1 /**< XML text up to the first "</cmd>", then application data */
};

/**
 * The document end probe: does the data hold an XML document whose root
 * element closes, and where?
 * \param data the bytes to read (not null)
 * \param size their number
 * \param isExistAppData out: whether the root element's end was seen
 * \param finishedLine out: the line of the root's end (1-based), 0 when not seen
 * \param finishedColumn out: its column, 0 when not seen
 * \return ::ZORVIK_OK with the three outs written; ::ZORVIK_ROOT_NOT_CLOSED when
 *         an element started but the root never closes; ::ZORVIK_FAILED otherwise.
 */
ZORVIK_EXPORT unsigned int XMLParseExec(const unsigned char* data, unsigned long size,
                                        bool* isExistAppData, unsigned long* finishedLine,
                                        unsigned long* finishedColumn);

/**
 * Where a container's XML part ends: the container is XML text ending with
 * the first "</cmd>", then raw application data.
 * \param data the container (may be null)
 * \param size its length in bytes
 * \return the length of the XML part, marker included, or 0 without the marker.
 */
ZORVIK_EXPORT unsigned long findApplicationData(const unsigned char* data, unsigned long size);
/**
 * Splits a container into a copy of its XML part and a copy of its
 * application data. The caller frees both copies with free().
 * \param pData the container
 * \param size its length in bytes
 * \param pXMLdata out: a new NUL-terminated copy of the XML part
 * \param pXMLdataSize out: the XML part's length, without the NUL
 * \param pAppData out: a new copy of the application data, null when there is none
 * \param pAppDataSize out: the application data's length
 * \return ::ZORVIK_OK; ::ZORVIK_BAD_PARAMETER for a null pointer;
 *         ::ZORVIK_ROOT_NOT_CLOSED when the root never closes; ::ZORVIK_FAILED
 *         otherwise (nothing to free then).
 */
ZORVIK_EXPORT unsigned int DivideXMLandAppData(const unsigned char* pData, unsigned long size,
                                               char** pXMLdata, unsigned long* pXMLdataSize,
                                               unsigned char** pAppData,
                                               unsigned long* pAppDataSize);

/**
 * A new document from bytes in memory.
 * \param pXMLbyteData the bytes (not null)
 * \param size their number
 * \param kind ::ZORVIK_KIND_CONTAINER: the bytes are a container whose
 *        application data the document keeps; any other value: XML text only
 * \param pErrCode out: the result code
 * \return a document handle to free with DeleteDoc(), or null
 *         (::ZORVIK_BAD_PARAMETER, ::ZORVIK_FAILED, ::ZORVIK_ROOT_NOT_CLOSED).
 */
ZORVIK_EXPORT void* CreateDocByBin(const unsigned char* pXMLbyteData, unsigned long size, int kind,
                                   unsigned int* pErrCode);
/**
 * A new document from an XML file (XML text only, no application data).
 * \param pFilePath the file's path (UTF-8)
 * \param pErrCode out: the result code
 * \return a document handle to free with DeleteDoc(), or null
 *         (::ZORVIK_BAD_PARAMETER, ::ZORVIK_FAILED).
 */
ZORVIK_EXPORT void* CreateDocByFile(const char* pFilePath, unsigned int* pErrCode);
/**
 * A new document that holds only its root element.
 * \param pszRootName the root element's name
 * \param version the XML declaration's version, "1." and digits; null for "1.0"
 * \param encoding the declared encoding's name; null for "utf-8"
 * \param pErrCode out: the result code
 * \return a document handle to free with DeleteDoc(), or null
 *         (::ZORVIK_BAD_PARAMETER, ::ZORVIK_FAILED for a name or declaration XML cannot read).
 */
ZORVIK_EXPORT void* CreateNewDoc(const char* pszRootName, const char* version, const char* encoding,
                                 unsigned int* pErrCode);
/**
 * Frees a document with its application data. Element handles of it stay
 * valid until DeleteNode(): each keeps its node alive.
 * \param document the document handle; null is ignored
 */
ZORVIK_EXPORT void DeleteDoc(void* document);

/**
 * The container: the XML text as the library writes it, then the application data.
 * \param document the document handle
 * \param buffer where to write the bytes; null asks for the size
 * \param bufSize the buffer's size in bytes
 * \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER, ::ZORVIK_BUFFER_TOO_SMALL
 *        (the buffer is left untouched) or ::ZORVIK_FAILED (the document cannot
 *        be written so that it reads back the same)
 * \return the container's size in bytes (no NUL is written).
 */
ZORVIK_EXPORT unsigned long GetXMLandAppDataBin(void* document, unsigned char* buffer,
                                                unsigned long bufSize, unsigned int* pErrCode);
/**
 * The document's application data.
 * \param document the document handle
 * \param buffer where to copy it; null asks for the size
 * \param bufSize the buffer's size in bytes
 * \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_BUFFER_TOO_SMALL
 *        (the buffer is left untouched)
 * \return the application data's size in bytes (0 when there is none).
 */
ZORVIK_EXPORT unsigned long GetAppData(void* document, unsigned char* buffer, unsigned long bufSize,
                                       unsigned int* pErrCode);
/**
 * Writes the document's XML text to a file, never its application data. The
 * file is replaced whole: a failed save leaves the old file.
 * \param document the document handle
 * \param pFilePath the file's path (UTF-8)
 * \return ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_FAILED.
 */
ZORVIK_EXPORT unsigned int Save(void* document, const char* pFilePath);
/**
 * Replaces the document's application data with a copy of the bytes given.
 * \param document the document handle
 * \param pAppData the new data; may be null only with size 0
 * \param size its length; 0 clears the application data
 * \return ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_FAILED (the old data stays).
 */
ZORVIK_EXPORT unsigned int SetAppData(void* document, const unsigned char* pAppData,
                                      unsigned long size);

/**
 * The root element.
 * \param document the document handle
 * \param pErrCode out: the result code
 * \return a new element handle to free with DeleteNode(), or null
 *         (::ZORVIK_BAD_PARAMETER, ::ZORVIK_FAILED).
 */
ZORVIK_EXPORT void* GetDocumentElement(void* document, unsigned int* pErrCode);
/**
 * The first child element (text and other nodes are passed over).
 * \param element an element handle
 * \param pErrCode out: the result code; ::ZORVIK_FAILED when there is none
 * \return a new element handle to free with DeleteNode(), or null.
 */
ZORVIK_EXPORT void* GetFirstChild(void* element, unsigned int* pErrCode);
/**
 * The nearest following sibling element.
 * \param element an element handle
 * \param pErrCode out: the result code; ::ZORVIK_FAILED when there is none
 * \return a new element handle to free with DeleteNode(), or null.
 */
ZORVIK_EXPORT void* GetNextSibling(void* element, unsigned int* pErrCode);
/**
 * The parent; the parent of the root element is the document node.
 * \param element an element handle
 * \param pErrCode out: the result code; ::ZORVIK_FAILED when there is none
 * \return a new element handle to free with DeleteNode(), or null.
 */
ZORVIK_EXPORT void* GetParentNode(void* element, unsigned int* pErrCode);
/**
 * The node's qualified name, under the size protocol of text getters.
 * \param element an element or attribute handle
 * \param buffer where to write the name and a NUL; null asks for the length
 * \param bufSize the buffer's size: the length + 1 at least
 * \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER, ::ZORVIK_BUFFER_TOO_SMALL
 *        or ::ZORVIK_FAILED
 * \return the name's length in bytes, without the NUL.
 */
ZORVIK_EXPORT unsigned long GetElementName(const void* element, char* buffer, unsigned long bufSize,
                                           unsigned int* pErrCode);
/**
 * Frees an element handle. The document does not change.
 * \param node an element or attribute handle; null is ignored
 */
ZORVIK_EXPORT void DeleteNode(void* node);

/**
 * Appends a new child element. The returned handle names the node now in the tree.
 * \param element the parent element's handle
 * \param pElementName the new element's name
 * \param pNamespaceURI its default namespace (declared on it) when the name has
 *        no prefix; null or empty for none
 * \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_FAILED
 * \return a new handle of the new element to free with DeleteNode(), or null.
 */
ZORVIK_EXPORT void* CreateElement(void* element, const char* pElementName,
                                  const char* pNamespaceURI, unsigned int* pErrCode);
/**
 * Appends a new child element with a value.
 * \param element the parent element's handle
 * \param pElementName the new element's name
 * \param pValue its text; null for none
 * \param pNamespaceURI its default namespace when the name has no prefix; null for none
 * \param isCData non-zero: the value becomes a CDATA section
 * \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_FAILED
 * \return a new handle of the new element to free with DeleteNode(), or null.
 */
ZORVIK_EXPORT void* CreateElementWithValue(void* element, const char* pElementName,
                                           const char* pValue, const char* pNamespaceURI,
                                           int isCData, unsigned int* pErrCode);
/**
 * Appends a copy of the element to the end of its parent.
 * \param element the element's handle; the root element cannot be cloned
 * \param deep 1: with all content; any other value: the element and its attributes only
 * \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_FAILED
 * \return a new handle of the copy to free with DeleteNode(), or null.
 */
ZORVIK_EXPORT void* CloneElement(void* element, int deep, unsigned int* pErrCode);
/**
 * Moves an element to the end of another's children: a copy goes in, and the
 * given element leaves its tree (its handle then names a node in no tree).
 * \param element the new parent's handle
 * \param pAppend the element to move; neither the parent nor one of its ancestors
 * \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_FAILED
 * \return a new handle of the copy now in the tree, to free with DeleteNode(), or null.
 */
ZORVIK_EXPORT void* AppendChild(void* element, void* pAppend, unsigned int* pErrCode);
/**
 * Takes the element out of its tree; its handle keeps it alive.
 * \param targetElement the element's handle
 * \return ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_FAILED.
 */
ZORVIK_EXPORT unsigned int RemoveElement(void* targetElement);
/**
 * Puts a copy of one element in the place of a child; the given element
 * leaves its own place, and the child leaves the tree.
 * \param element the parent's handle (the document node to replace the root element)
 * \param replaceElement the element to put in
 * \param childElement the child to replace
 * \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_FAILED
 * \return a new handle of the copy now in the child's place, to free with DeleteNode(), or null.
 */
ZORVIK_EXPORT void* ReplaceChild(void* element, void* replaceElement, void* childElement,
                                 unsigned int* pErrCode);

/**
 * Sets the element's text.
 * \param element the element's handle
 * \param textValue the text (UTF-8)
 * \param isCData 0: the text replaces the whole content, child elements
 *        included; otherwise it is added as a CDATA section after the children
 * \return ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_FAILED.
 */
ZORVIK_EXPORT unsigned int SetElementValue(void* element, const char* textValue, int isCData);
/**
 * The text of the element's first text or CDATA child only, under the size
 * protocol of text getters; empty when there is none.
 * \param element the element's handle
 * \param buffer where to write the text and a NUL; null asks for the length
 * \param bufSize the buffer's size
 * \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER, ::ZORVIK_BUFFER_TOO_SMALL
 *        or ::ZORVIK_FAILED
 * \return the text's length in bytes, without the NUL.
 */
ZORVIK_EXPORT unsigned long GetElementValue(const void* element, char* buffer,
                                            unsigned long bufSize, unsigned int* pErrCode);
/**
 * All descendant text of the element in document order, under the size
 * protocol of text getters.
 * \param element the element's handle
 * \param buffer where to write the text and a NUL; null asks for the length
 * \param bufSize the buffer's size
 * \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER, ::ZORVIK_BUFFER_TOO_SMALL
 *        or ::ZORVIK_FAILED
 * \return the text's length in bytes, without the NUL.
 */
ZORVIK_EXPORT unsigned long GetElementText(const void* element, char* buffer, unsigned long bufSize,
                                           unsigned int* pErrCode);
/**
 * An attribute's qualified name; "xmlns:" and the prefix for a namespace declaration.
 * \param attribute a handle from GetAttributes() or an XPath selection
 * \param buffer where to write the name and a NUL; null asks for the length
 * \param bufSize the buffer's size
 * \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER, ::ZORVIK_BUFFER_TOO_SMALL
 *        or ::ZORVIK_FAILED
 * \return the name's length in bytes, without the NUL.
 */
ZORVIK_EXPORT unsigned long GetAttributeName(const void* attribute, char* buffer,
                                             unsigned long bufSize, unsigned int* pErrCode);
/**
 * An attribute's value, or a namespace declaration's URI.
 * \param attribute a handle from GetAttributes() or an XPath selection
 * \param buffer where to write the value and a NUL; null asks for the length
 * \param bufSize the buffer's size
 * \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER, ::ZORVIK_BUFFER_TOO_SMALL
 *        or ::ZORVIK_FAILED
 * \return the value's length in bytes, without the NUL; also with ::ZORVIK_BUFFER_TOO_SMALL.
 */
ZORVIK_EXPORT unsigned long GetAttributeValue(const void* attribute, char* buffer,
                                              unsigned long bufSize, unsigned int* pErrCode);
/**
 * Replaces an attribute's value (or a declaration's URI) in place.
 * \param attribute a handle from GetAttributes() or an XPath selection
 * \param pAttributeValue the new value (UTF-8)
 * \return ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_FAILED.
 */
ZORVIK_EXPORT unsigned int PutAttributeValue(void* attribute, const char* pAttributeValue);
/**
 * Removes the attribute of that qualified name; a missing one is no error.
 * Namespace declarations are no attributes and stay.
 * \param element the element's handle
 * \param pAttributeName the attribute's qualified name
 * \return ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_FAILED.
 */
ZORVIK_EXPORT unsigned int RemoveAttribute(void* element, const char* pAttributeName);
/**
 * Sets an attribute; one of the same name gives way to the new one.
 * \param element the element's handle
 * \param pAttributeName the attribute's qualified name ("xmlns" or "xmlns:p"
 *        declares a namespace)
 * \param pAttributeValue its value (UTF-8)
 * \return ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_FAILED.
 */
ZORVIK_EXPORT unsigned int SetAttribute(void* element, const char* pAttributeName,
                                        const char* pAttributeValue);

/**
 * The child elements of a name, in two calls: a null array asks for the
 * number n; an array of n handles receives new element handles, each to be
 * freed with DeleteNode() (also those stored before a failure). An array too
 * small (::ZORVIK_BUFFER_TOO_SMALL) is left untouched: nothing to free.
 * \param element the parent's handle
 * \param pElementName the children's qualified name
 * \param pOutElements the array, or null
 * \param elementsBufSize the array's number of entries
 * \param pReadedNumElements out: the number of handles stored
 * \param pErrCode out: the result code
 * \return the number of matching child elements.
 */
ZORVIK_EXPORT unsigned long GetElementsByElementName(void* element, const char* pElementName,
                                                     void** pOutElements,
                                                     unsigned long elementsBufSize,
                                                     unsigned long* pReadedNumElements,
                                                     unsigned int* pErrCode);
/**
 * All child elements, in the two calls of GetElementsByElementName().
 * \param element the parent's handle
 * \param pOutElements the array, or null
 * \param elementsBufSize the array's number of entries
 * \param pReadedNumElements out: the number of handles stored
 * \param pErrCode out: the result code
 * \return the number of child elements.
 */
ZORVIK_EXPORT unsigned long GetAllChildElements(void* element, void** pOutElements,
                                                unsigned long elementsBufSize,
                                                unsigned long* pReadedNumElements,
                                                unsigned int* pErrCode);
/**
 * The attributes, then the namespace declarations, in the two calls of
 * GetElementsByElementName().
 * \param element the element's handle
 * \param pOutElements the array, or null
 * \param elementsBufSize the array's number of entries
 * \param pNumAttribute out: the number of handles stored
 * \param pErrCode out: the result code
 * \return the number of attribute and namespace nodes.
 */
ZORVIK_EXPORT unsigned long GetAttributes(void* element, void** pOutElements,
                                          unsigned long elementsBufSize,
                                          unsigned long* pNumAttribute, unsigned int* pErrCode);
/**
 * The element and attribute nodes an XPath 1.0 expression selects in the
 * document, in the two calls of GetElementsByElementName().
 * \param document the document handle
 * \param pXPath the expression (UTF-8)
 * \param pOutElements the array, or null to ask for the number
 * \param elementsBufSize the array's number of entries
 * \param pNumElements out: the number selected, or stored
 * \return ::ZORVIK_OK, ::ZORVIK_NO_MATCH when nothing is selected, ::ZORVIK_BAD_PARAMETER,
 *         ::ZORVIK_BUFFER_TOO_SMALL or ::ZORVIK_FAILED (an expression that does not evaluate).
 */
ZORVIK_EXPORT unsigned int SelectNodes(void* document, const char* pXPath, void** pOutElements,
                                       unsigned long elementsBufSize, unsigned long* pNumElements);
/**
 * As SelectNodes(), with the element as the context node.
 * \param element the context element's handle
 * \param pXPath the expression (UTF-8)
 * \param pOutElements the array, or null to ask for the number
 * \param elementsBufSize the array's number of entries
 * \param pNumElements out: the number selected, or stored
 * \return as SelectNodes().
 */
ZORVIK_EXPORT unsigned int SelectNodesInElement(void* element, const char* pXPath,
                                                void** pOutElements, unsigned long elementsBufSize,
                                                unsigned long* pNumElements);

ZORVIK_C_END

#endif
