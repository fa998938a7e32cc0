/// \file zorvik/zorvik.hpp
/// \brief The C++ interface of libzorvik.so: the plain handle API of
/// zorvik.h, the adapter classes, the log facility, the base library, and the
/// handle functions exported under typed names (C++ linkage). Handles and
/// codes are those of zorvik.h.
#ifndef ZORVIK_ZORVIK_HPP
#define ZORVIK_ZORVIK_HPP

#include "zorvik/comlog.hpp"
#include "zorvik/export.h"
#include "zorvik/plinth.hpp"
#include "zorvik/zorvik.h"
#include "zorvik/zorvik_domDoc.hpp"
#include "zorvik/zorvik_domNode.hpp"
#include "zorvik/zorvik_domNodeList.hpp"

/// The document's XML text without application data, under the size
/// protocol of text getters.
/// \param document the document handle
/// \param buffer where to write the text and a NUL; null asks for the length
/// \param bufSize the buffer's size: the length + 1 at least
/// \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER, ::ZORVIK_BUFFER_TOO_SMALL
///        or ::ZORVIK_FAILED
/// \return the text's length in bytes, without the NUL.
ZORVIK_EXPORT unsigned long GetXMLTextData(const void* document, char* buffer,
                                           unsigned long bufSize, unsigned int* pErrCode);
/// Sets a property of the document. "SelectionNamespaces" (for example
/// "xmlns:p='urn:p' xmlns:q='urn:q'") binds prefixes for the document's later
/// XPath evaluations; a malformed value binds nothing and is logged. Any other
/// property is accepted and ignored.
/// \param document the document handle
/// \param pszPropertyName the property's name
/// \param pszPropertyValue its value
/// \return true for any document, false for null.
ZORVIK_EXPORT bool SetDocumentProperty(void* document, const char* pszPropertyName,
                                       const char* pszPropertyValue);

/// The last child element.
/// \param element an element handle
/// \param pErrCode out: the result code; ::ZORVIK_FAILED when there is none
/// \return a new element handle to free with DeleteNode(), or null.
ZORVIK_EXPORT void* GetLastChild(const void* element, unsigned int* pErrCode);
/// The nearest preceding sibling element.
/// \param element an element handle
/// \param pErrCode out: the result code; ::ZORVIK_FAILED when there is none
/// \return a new element handle to free with DeleteNode(), or null.
ZORVIK_EXPORT void* GetPreviousSibling(const void* element, unsigned int* pErrCode);
/// Gives up one reference of a bare engine node, never of a handle.
/// \param node the engine node; null is ignored
ZORVIK_EXPORT void ReleaseNode(void* node);
/// Whether a handle names an attribute.
/// \param node an element or attribute handle
/// \return true only for an attribute node (not for a namespace declaration).
ZORVIK_EXPORT bool NodeIsAttribute(void* node);
/// Always false.
/// \param node an element handle
/// \return false.
ZORVIK_EXPORT bool NodeHasCData(void* node);

/// Puts a copy of an element directly before a child; the given element
/// stays where it was.
/// \param element the parent's handle
/// \param insertElement the element to copy
/// \param childElement the child to insert before
/// \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_FAILED
/// \return a new handle of the copy, to free with DeleteNode(), or null.
ZORVIK_EXPORT void* InsertBefore(void* element, void* insertElement, const void* childElement,
                                 unsigned int* pErrCode);
/// Replaces the element's whole content, child elements included, by the text.
/// \param element the element's handle
/// \param textValue the text (UTF-8)
/// \param notUsed not used
/// \return ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER or ::ZORVIK_FAILED.
ZORVIK_EXPORT unsigned int ReplaceElementValue(void* element, const char* textValue, int notUsed);

/// Gives up one reference of a bare engine array, never of a handle.
/// \param list the engine array; null is ignored
ZORVIK_EXPORT void ReleaseNodeList(void* list);
/// Fills an array with new handles of the list's nodes, each to free with DeleteNode().
/// \param nodeList the list
/// \param pOutElements the array
/// \param elementsBufSize its number of entries: the list's size at least
/// \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BAD_PARAMETER, ::ZORVIK_BUFFER_TOO_SMALL
///        or ::ZORVIK_FAILED
/// \return the number of handles stored.
ZORVIK_EXPORT unsigned long readXMLNodeList(CZorvik_DomNodeList* nodeList, void** pOutElements,
                                            unsigned long elementsBufSize, unsigned int* pErrCode);

#endif
