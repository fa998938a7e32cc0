// CZorvik_DomDoc: one XML document of the engine together with its
// application data, the raw bytes that travel behind the XML text.
#ifndef ZORVIK_DOMDOC_HPP
#define ZORVIK_DOMDOC_HPP

#include "zorvik/export.h"

namespace zorvik {
namespace engine {
class Document;
}
}  // namespace zorvik

// Untyped pointers to engine nodes are zorvik::engine::Node pointers.
class ZORVIK_EXPORT CZorvik_DomDoc {
public:
    CZorvik_DomDoc();
    virtual ~CZorvik_DomDoc();
    CZorvik_DomDoc(const CZorvik_DomDoc&) = delete;
    CZorvik_DomDoc& operator=(const CZorvik_DomDoc&) = delete;

    bool InitializeWrapper();
    // One of the three, on a fresh wrapper; called again, it replaces the document.
    bool LoadXMLData(const char* pXMLData);
    bool LoadDoc(const char* pszXmlFileName);
    unsigned int CreateNewDocWrapper(const char* pRootName, const char* version,
                                     const char* encoding);

    // Accepts every property and changes nothing.
    bool SetProperty(const char* pszPropertyName, const char* pszPropertyValue);

    // Serializations are made afresh, without ` standalone="no"`; a size
    // query keeps what it made for the call that follows it while the document
    // stays unchanged. The file gets the XML text only and is replaced atomically.
    bool SaveDoc(const char* pszXmlFileName);
    bool GetXMLTextDataDoc(char* buffer, unsigned long* pDataSize, unsigned long bufSize,
                           unsigned int* pErrCode);
    // The XML text followed by the application data.
    unsigned long GetXMLandAppDataBinDoc(unsigned char* pDocData, unsigned long dataBufSize,
                                         unsigned int* pErrCode);

    unsigned long GetAppDataDoc(unsigned char* buffer, unsigned long bufSize,
                                unsigned int* errCode);
    bool SetAppDataDoc(const unsigned char* pAppData, unsigned long size);

    // The root element with one reference for the caller, or null.
    void* GetRootElement();
    void* GetRootElemetNode();

    // XPath with the document node as context: a new engine array of the
    // element and attribute nodes selected, in document order. 0 or 1.
    unsigned int SelectNodesByXpath(const char* pXPath, void** pSearchedList);

    zorvik::engine::Document* m_pXMLdata;  // one reference, owned
    unsigned char* m_pAppData;             // malloc'd; null exactly when m_appDataSize is 0
    unsigned long m_appDataSize;
};

#endif
