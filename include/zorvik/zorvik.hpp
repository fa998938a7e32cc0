// The C++ interface of libzorvik.so: the plain handle API of zorvik.h, the
// adapter classes, the log facility, the base library, and the handle
// functions exported under typed names.
#ifndef ZORVIK_ZORVIK_HPP
#define ZORVIK_ZORVIK_HPP

#include "zorvik/comlog.hpp"
#include "zorvik/export.h"
#include "zorvik/plinth.hpp"
#include "zorvik/zorvik.h"
#include "zorvik/zorvik_domDoc.hpp"
#include "zorvik/zorvik_domNode.hpp"
#include "zorvik/zorvik_domNodeList.hpp"

// The XML text without application data. A null buffer asks for the length;
// a buffer needs the length + 1 bytes for the NUL. Returns the length.
ZORVIK_EXPORT unsigned long GetXMLTextData(const void* document, char* buffer,
                                           unsigned long bufSize, unsigned int* pErrCode);
// True for any document, false for null. "SelectionNamespaces" (for example
// "xmlns:p='urn:p' xmlns:q='urn:q'") binds prefixes for the document's later
// XPath evaluations; a malformed value binds nothing and is logged. Any other
// property is accepted and ignored.
ZORVIK_EXPORT bool SetDocumentProperty(void* document, const char* pszPropertyName,
                                       const char* pszPropertyValue);

// Element navigation (see zorvik.h for the handles' ownership).
ZORVIK_EXPORT void* GetLastChild(const void* element, unsigned int* pErrCode);
ZORVIK_EXPORT void* GetPreviousSibling(const void* element, unsigned int* pErrCode);
// Gives up one reference of a bare engine node, never of a handle.
ZORVIK_EXPORT void ReleaseNode(void* node);
// True only for a handle of an attribute node (not of a namespace node).
ZORVIK_EXPORT bool NodeIsAttribute(void* node);
// Always false.
ZORVIK_EXPORT bool NodeHasCData(void* node);

// Puts a copy of insertElement directly before childElement; insertElement
// stays where it was.
ZORVIK_EXPORT void* InsertBefore(void* element, void* insertElement, const void* childElement,
                                 unsigned int* pErrCode);
// Replaces the element's whole content by the text; the int is not used.
ZORVIK_EXPORT unsigned int ReplaceElementValue(void* element, const char* textValue, int notUsed);

// Gives up one reference of a bare engine array, never of a handle.
ZORVIK_EXPORT void ReleaseNodeList(void* list);
// Fills pOutElements with new handles of the list's nodes: the number stored.
ZORVIK_EXPORT unsigned long readXMLNodeList(CZorvik_DomNodeList* nodeList, void** pOutElements,
                                            unsigned long elementsBufSize, unsigned int* pErrCode);

#endif
