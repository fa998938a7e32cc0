/* The handle API of libzorvik.so: plain functions, usable from C and C++.
 * Documents are opaque handles. Functions that return a handle or a size
 * report through *pErrCode; the others return their code (ZorvikResultCode):
 * 0 success, 1 failure, 2 bad parameter, 3 buffer too small,
 * 4 an XPath expression selected nothing, 6 the root element of a container
 * never closes. Element handles are opaque too. */
#ifndef ZORVIK_ZORVIK_H
#define ZORVIK_ZORVIK_H

#include <stdbool.h>

#include "zorvik/export.h"
#include "zorvik/version.h"

ZORVIK_C_BEGIN

/* Result codes of the handle API (the values are fixed). */
enum ZorvikResultCode {
    ZORVIK_OK = 0,
    ZORVIK_FAILED = 1,
    ZORVIK_BAD_PARAMETER = 2,
    ZORVIK_BUFFER_TOO_SMALL = 3,
    ZORVIK_NO_MATCH = 4,        /* an XPath expression selected nothing */
    ZORVIK_ROOT_NOT_CLOSED = 6  /* the root element of a container never closes */
};

/* What the bytes given to CreateDocByBin are (its kind argument). */
enum ZorvikDocumentKind {
    ZORVIK_KIND_XML_TEXT = 0, /* XML text only; so is any kind but ZORVIK_KIND_CONTAINER */
    ZORVIK_KIND_CONTAINER = 1 /* XML text up to the first "</cmd>", then application data */
};

/* The document end probe: does data hold an XML document whose root element
 * closes? On 0 *isExistAppData tells whether the root's end was seen, with
 * its line and column. */
ZORVIK_EXPORT unsigned int XMLParseExec(const unsigned char* data, unsigned long size,
                                        bool* isExistAppData, unsigned long* finishedLine,
                                        unsigned long* finishedColumn);

/* The container: XML text ending with the first "</cmd>", then raw
 * application data. The length of the XML part, or 0 without the marker. */
ZORVIK_EXPORT unsigned long findApplicationData(const unsigned char* data, unsigned long size);
/* Splits a container into a NUL-terminated copy of the XML part and a copy of
 * the application data (null when empty); the caller frees both with free(). */
ZORVIK_EXPORT unsigned int DivideXMLandAppData(const unsigned char* pData, unsigned long size,
                                               char** pXMLdata, unsigned long* pXMLdataSize,
                                               unsigned char** pAppData,
                                               unsigned long* pAppDataSize);

/* Documents. kind 1: the bytes are a container; any other kind: XML text only. */
ZORVIK_EXPORT void* CreateDocByBin(const unsigned char* pXMLbyteData, unsigned long size, int kind,
                                   unsigned int* pErrCode);
ZORVIK_EXPORT void* CreateDocByFile(const char* pFilePath, unsigned int* pErrCode);
/* version and encoding may be null for "1.0" and "utf-8". */
ZORVIK_EXPORT void* CreateNewDoc(const char* pszRootName, const char* version, const char* encoding,
                                 unsigned int* pErrCode);
ZORVIK_EXPORT void DeleteDoc(void* document);

/* Getters: a null buffer asks for the size; a shorter buffer than needed is
 * left untouched and gives code 3. */
ZORVIK_EXPORT unsigned long GetXMLandAppDataBin(void* document, unsigned char* buffer,
                                                unsigned long bufSize, unsigned int* pErrCode);
ZORVIK_EXPORT unsigned long GetAppData(void* document, unsigned char* buffer, unsigned long bufSize,
                                       unsigned int* pErrCode);
/* Writes the XML text only, never the application data. */
ZORVIK_EXPORT unsigned int Save(void* document, const char* pFilePath);
/* A size of 0 clears the application data. */
ZORVIK_EXPORT unsigned int SetAppData(void* document, const unsigned char* pAppData,
                                      unsigned long size);

/* Element handles. Every handle a function returns is new, holds its own
 * reference to one node and belongs to the caller until DeleteNode; two calls
 * for the same node give two handles. Freeing a handle never changes the
 * document, and a node taken out of its tree lives while a handle holds it.
 * No such node: a null handle and code 1. */
ZORVIK_EXPORT void* GetDocumentElement(void* document, unsigned int* pErrCode);
ZORVIK_EXPORT void* GetFirstChild(void* element, unsigned int* pErrCode);
ZORVIK_EXPORT void* GetNextSibling(void* element, unsigned int* pErrCode);
/* The parent of the root element is the document node. */
ZORVIK_EXPORT void* GetParentNode(void* element, unsigned int* pErrCode);
/* Text getters: a null buffer asks for the length in bytes (without the
 * NUL); a buffer needs the length + 1 bytes, a shorter one gives code 3. */
ZORVIK_EXPORT unsigned long GetElementName(const void* element, char* buffer, unsigned long bufSize,
                                           unsigned int* pErrCode);
/* Null is ignored. */
ZORVIK_EXPORT void DeleteNode(void* node);

/* Editing. What goes into the tree is a copy: the returned handle names the
 * node now in the tree. AppendChild and ReplaceChild move the given element
 * (its handle then names a node in no tree); InsertBefore duplicates it. */
ZORVIK_EXPORT void* CreateElement(void* element, const char* pElementName,
                                  const char* pNamespaceURI, unsigned int* pErrCode);
/* isCData non-zero: the value becomes a CDATA section. */
ZORVIK_EXPORT void* CreateElementWithValue(void* element, const char* pElementName,
                                           const char* pValue, const char* pNamespaceURI,
                                           int isCData, unsigned int* pErrCode);
/* deep 1: with all content; any other value: the element and its attributes only. */
ZORVIK_EXPORT void* CloneElement(void* element, int deep, unsigned int* pErrCode);
ZORVIK_EXPORT void* AppendChild(void* element, void* pAppend, unsigned int* pErrCode);
/* Takes the element out of its tree; its handle keeps it alive. */
ZORVIK_EXPORT unsigned int RemoveElement(void* targetElement);
ZORVIK_EXPORT void* ReplaceChild(void* element, void* replaceElement, void* childElement,
                                 unsigned int* pErrCode);

/* Values and attributes. isCData 0: the text replaces the whole content;
 * otherwise it is added as a CDATA section after the children. */
ZORVIK_EXPORT unsigned int SetElementValue(void* element, const char* textValue, int isCData);
/* The first text child only. */
ZORVIK_EXPORT unsigned long GetElementValue(const void* element, char* buffer,
                                            unsigned long bufSize, unsigned int* pErrCode);
/* All descendant text. */
ZORVIK_EXPORT unsigned long GetElementText(const void* element, char* buffer, unsigned long bufSize,
                                           unsigned int* pErrCode);
/* Attribute handles come from GetAttributes. */
ZORVIK_EXPORT unsigned long GetAttributeName(const void* attribute, char* buffer,
                                             unsigned long bufSize, unsigned int* pErrCode);
/* A short buffer gives code 3 and still returns the length. */
ZORVIK_EXPORT unsigned long GetAttributeValue(const void* attribute, char* buffer,
                                              unsigned long bufSize, unsigned int* pErrCode);
ZORVIK_EXPORT unsigned int PutAttributeValue(void* attribute, const char* pAttributeValue);
ZORVIK_EXPORT unsigned int RemoveAttribute(void* element, const char* pAttributeName);
/* An attribute of the same name gives way to the new one. */
ZORVIK_EXPORT unsigned int SetAttribute(void* element, const char* pAttributeName,
                                        const char* pAttributeValue);

/* Node lists, in two calls: a null array asks for the number n; an array of
 * n handles receives new element handles, each to be freed with DeleteNode
 * (also those stored before a failure). An array too small (code 3) is left
 * untouched: nothing to free. */
ZORVIK_EXPORT unsigned long GetElementsByElementName(void* element, const char* pElementName,
                                                     void** pOutElements,
                                                     unsigned long elementsBufSize,
                                                     unsigned long* pReadedNumElements,
                                                     unsigned int* pErrCode);
ZORVIK_EXPORT unsigned long GetAllChildElements(void* element, void** pOutElements,
                                                unsigned long elementsBufSize,
                                                unsigned long* pReadedNumElements,
                                                unsigned int* pErrCode);
/* The attributes, then the namespace declarations. */
ZORVIK_EXPORT unsigned long GetAttributes(void* element, void** pOutElements,
                                          unsigned long elementsBufSize,
                                          unsigned long* pNumAttribute, unsigned int* pErrCode);
/* XPath: the element and attribute nodes selected; code 4 when there are none. */
ZORVIK_EXPORT unsigned int SelectNodes(void* document, const char* pXPath, void** pOutElements,
                                       unsigned long elementsBufSize, unsigned long* pNumElements);
ZORVIK_EXPORT unsigned int SelectNodesInElement(void* element, const char* pXPath,
                                                void** pOutElements, unsigned long elementsBufSize,
                                                unsigned long* pNumElements);

ZORVIK_C_END

#endif
