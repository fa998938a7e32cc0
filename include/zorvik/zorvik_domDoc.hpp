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

class ZORVIK_EXPORT CZorvik_DomDoc {
public:
    CZorvik_DomDoc();
    virtual ~CZorvik_DomDoc();
    CZorvik_DomDoc(const CZorvik_DomDoc&) = delete;
    CZorvik_DomDoc& operator=(const CZorvik_DomDoc&) = delete;

    bool InitializeWrapper();
    bool LoadXMLData(const char* pXMLData);
    bool LoadDoc(const char* pszXmlFileName);
    bool SetProperty(const char* pszPropertyName, const char* pszPropertyValue);
    bool SaveDoc(const char* pszXmlFileName);
    bool GetXMLTextDataDoc(char* buffer, unsigned long* pDataSize, unsigned long bufSize,
                           unsigned int* pErrCode);
    unsigned int CreateNewDocWrapper(const char* pRootName, const char* version,
                                     const char* encoding);
    unsigned long GetXMLandAppDataBinDoc(unsigned char* pDocData, unsigned long dataBufSize,
                                         unsigned int* pErrCode);
    unsigned long GetAppDataDoc(unsigned char* buffer, unsigned long bufSize,
                                unsigned int* errCode);
    bool SetAppDataDoc(const unsigned char* pAppData, unsigned long size);
    // The root element with one reference for the caller, or null.
    void* GetRootElement();
    void* GetRootElemetNode();

    zorvik::engine::Document* m_pXMLdata;
    unsigned char* m_pAppData;
    unsigned long m_appDataSize;
};

#endif
