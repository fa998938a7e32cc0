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

// The XML text without application data. A null buffer asks for the length;
// a buffer needs the length + 1 bytes for the NUL. Returns the length.
ZORVIK_EXPORT unsigned long GetXMLTextData(const void* document, char* buffer,
                                           unsigned long bufSize, unsigned int* pErrCode);
// Accepted and ignored: true for any document, false for null.
ZORVIK_EXPORT bool SetDocumentProperty(void* document, const char* pszPropertyName,
                                       const char* pszPropertyValue);

#endif
