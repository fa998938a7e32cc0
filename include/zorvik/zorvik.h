/* The handle API of libzorvik.so: plain functions, usable from C and C++.
 * Documents are opaque handles. Functions that return a handle or a size
 * report through *pErrCode; the others return their code:
 * 0 success, 1 failure, 2 bad parameter, 3 buffer too small,
 * 6 the root element of a container never closes. */
#ifndef ZORVIK_ZORVIK_H
#define ZORVIK_ZORVIK_H

#include <stdbool.h>

#include "zorvik/export.h"

ZORVIK_C_BEGIN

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
ZORVIK_EXPORT void* CreateNewDoc(const char* pszRootName, const char* version,
                                 const char* encoding, unsigned int* pErrCode);
ZORVIK_EXPORT void DeleteDoc(void* document);

/* Getters: a null buffer asks for the size; a shorter buffer than needed is
 * left untouched and gives code 3. */
ZORVIK_EXPORT unsigned long GetXMLandAppDataBin(void* document, unsigned char* buffer,
                                                unsigned long bufSize, unsigned int* pErrCode);
ZORVIK_EXPORT unsigned long GetAppData(void* document, unsigned char* buffer,
                                       unsigned long bufSize, unsigned int* pErrCode);
/* Writes the XML text only, never the application data. */
ZORVIK_EXPORT unsigned int Save(void* document, const char* pFilePath);
/* A size of 0 clears the application data. */
ZORVIK_EXPORT unsigned int SetAppData(void* document, const unsigned char* pAppData,
                                      unsigned long size);

ZORVIK_C_END

#endif
