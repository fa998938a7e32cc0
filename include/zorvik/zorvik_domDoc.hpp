/// \file zorvik/zorvik_domDoc.hpp
/// \brief CZorvik_DomDoc: one XML document of the engine together with its
/// application data, the raw bytes that travel behind the XML text.
#ifndef ZORVIK_DOMDOC_HPP
#define ZORVIK_DOMDOC_HPP

#include "zorvik/export.h"

/// The library's own XML engine (its types are opaque to hosts).
namespace zorvik {
/// The engine's tree: documents, nodes and node arrays.
namespace engine {
class Document;
}
}  // namespace zorvik

/// A document wrapper: the engine document and its application data. Untyped
/// pointers to engine nodes are zorvik::engine::Node pointers. Codes are
/// those of ::ZorvikResultCode.
class ZORVIK_EXPORT CZorvik_DomDoc {
public:
    /// An empty wrapper: no document, no application data.
    CZorvik_DomDoc();
    /// Gives up the document and frees the application data.
    virtual ~CZorvik_DomDoc();
    CZorvik_DomDoc(const CZorvik_DomDoc&) = delete;
    CZorvik_DomDoc& operator=(const CZorvik_DomDoc&) = delete;

    /// Nothing to set up.
    /// \return always true.
    bool InitializeWrapper();
    /// Loads a document from XML text; on a fresh wrapper (called again, it
    /// replaces the document).
    /// \param pXMLData the XML text, NUL-terminated
    /// \return true when the document is loaded.
    bool LoadXMLData(const char* pXMLData);
    /// Loads a document from an XML file.
    /// \param pszXmlFileName the file's path
    /// \return true when the document is loaded.
    bool LoadDoc(const char* pszXmlFileName);
    /// Makes a new document that holds only its root element.
    /// \param pRootName the root element's name
    /// \param version the declaration's version; null for "1.0"
    /// \param encoding the declared encoding; null for "utf-8"
    /// \return ::ZORVIK_OK or ::ZORVIK_FAILED (also for a name or declaration XML cannot read).
    unsigned int CreateNewDocWrapper(const char* pRootName, const char* version,
                                     const char* encoding);

    /// Accepts every property and changes nothing.
    /// \param pszPropertyName not used
    /// \param pszPropertyValue not used
    /// \return always true.
    bool SetProperty(const char* pszPropertyName, const char* pszPropertyValue);

    /// Writes the XML text only to a file, which is replaced atomically.
    /// \param pszXmlFileName the file's path
    /// \return true when saved; a failed save leaves the old file.
    bool SaveDoc(const char* pszXmlFileName);
    /// The XML text, made afresh without ` standalone="no"`; a size query
    /// keeps what it made for the call that follows while the document stays
    /// unchanged.
    /// \param buffer where to write the text and a NUL; null asks for the size
    /// \param pDataSize out: the text's length without the NUL
    /// \param bufSize the buffer's size
    /// \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BUFFER_TOO_SMALL or ::ZORVIK_FAILED
    /// \return true on success.
    bool GetXMLTextDataDoc(char* buffer, unsigned long* pDataSize, unsigned long bufSize,
                           unsigned int* pErrCode);
    /// The container: the XML text followed by the application data.
    /// \param pDocData where to write it; null asks for the size
    /// \param dataBufSize the buffer's size
    /// \param pErrCode out: ::ZORVIK_OK, ::ZORVIK_BUFFER_TOO_SMALL or ::ZORVIK_FAILED
    /// \return the container's size in bytes.
    unsigned long GetXMLandAppDataBinDoc(unsigned char* pDocData, unsigned long dataBufSize,
                                         unsigned int* pErrCode);

    /// A copy of the application data.
    /// \param buffer where to copy it; null asks for the size
    /// \param bufSize the buffer's size
    /// \param errCode out: ::ZORVIK_OK or ::ZORVIK_BUFFER_TOO_SMALL
    /// \return the application data's size in bytes.
    unsigned long GetAppDataDoc(unsigned char* buffer, unsigned long bufSize,
                                unsigned int* errCode);
    /// Replaces the application data with a copy.
    /// \param pAppData the data; may be null only with size 0
    /// \param size its length; 0 clears it
    /// \return true on success; on failure the old data stays.
    bool SetAppDataDoc(const unsigned char* pAppData, unsigned long size);

    /// The root element.
    /// \return the engine node with one reference for the caller (ReleaseXMLNode()), or null.
    void* GetRootElement();
    /// The same as GetRootElement().
    /// \return the engine node with one reference for the caller, or null.
    void* GetRootElemetNode();

    /// XPath 1.0 with the document node as context.
    /// \param pXPath the expression (UTF-8)
    /// \param pSearchedList out: a new engine array of the element and
    ///        attribute nodes selected, in document order, for CZorvik_DomNodeList
    ///        or ReleaseXMLNodeList()
    /// \return ::ZORVIK_OK or ::ZORVIK_FAILED.
    unsigned int SelectNodesByXpath(const char* pXPath, void** pSearchedList);

    zorvik::engine::Document* m_pXMLdata;  ///< one reference, owned; null until loaded
    unsigned char* m_pAppData;             ///< malloc'd; null exactly when m_appDataSize is 0
    unsigned long m_appDataSize;           ///< the application data's length
};

#endif
