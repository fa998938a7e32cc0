// CZvDocument: one handle API document and everything handed out for it.
#include <cstdlib>
#include <new>

#include "common_api.h"
#include "zorvik/zorvik.hpp"
#include "zorvik/zv_traverser.hpp"

// Owns one document handle together with the cursors and byte buffers handed out for it, and
// releases them all at once. openFile or create fills m_doc, and the other operations pass it to
// the handle API. Cursors enter the owning set through newTraverser, buffers through getBinary.
// Operations that fail leave a code in m_lastError; success does not clear an earlier one.
CZvDocument::CZvDocument() : m_doc(nullptr), m_lastError(ZV_ERR_NONE) {}

// Cursors wrap nodes of this document, so they go before the document handle. Pointers obtained
// from getRoot or getBinary are dead afterwards.
CZvDocument::~CZvDocument() {
    for (CZvTraverser* traverser : m_traversers) delete traverser;
    m_traversers.clear();
    for (const auto& buffer : m_buffers) std::free(buffer.first);
    m_buffers.clear();
    DeleteDoc(m_doc);
    m_doc = nullptr;
}

// An instance takes one document in its life: a second open is refused with 1 and the first stays.
// Otherwise the return value is the handle API's own code, while the last error holds a ZV_ERR
// value.
unsigned int CZvDocument::openFile(const char* pszFilePath) {
    if (m_doc != nullptr) {
        ZV_LOG('d', 0, "this instance already has valid XML document.");
        setLastError(ZV_ERR_EXISTS);
        return 1;
    }
    unsigned int code = 0;
    void* doc = CreateDocByFile(pszFilePath, &code);
    if (doc == nullptr) {
        setLastError(ZV_ERR_FAILED);
        return code;
    }
    m_doc = doc;
    return 0;
}

unsigned int CZvDocument::create(const unsigned char* pBytes, unsigned long size,
                                 const char* pszRootName) {
    if (m_doc != nullptr) {
        ZV_LOG('d', 0, "this instance already has valid XML document.");
        setLastError(ZV_ERR_EXISTS);
        return 1;
    }
    unsigned int code = 0;
    void* doc = nullptr;
    if (pBytes == nullptr && size == 0) {
        doc = CreateNewDoc(pszRootName != nullptr ? pszRootName : "root", nullptr, nullptr, &code);
    } else {
        doc = CreateDocByBin(pBytes, size, ZORVIK_KIND_CONTAINER, &code);
    }
    if (doc == nullptr) {
        setLastError(ZV_ERR_FAILED);
        return code;
    }
    m_doc = doc;
    return 0;
}

unsigned int CZvDocument::saveFile(const char* pszFilePath, unsigned int option) {
    // Compared for equality, so ZV_SER_XML combined with a further flag is refused too.
    if (option != ZV_SER_XML) {
        ZV_LOG('e', 0, "option %#x is not implemented.", option);
        setLastError(ZV_ERR_PARAM);
        return 1;
    }
    const unsigned int rc = Save(m_doc, pszFilePath);
    if (rc != 0) {
        ZV_LOG('e', rc, "failed to save xml document[%s].",
               pszFilePath != nullptr ? pszFilePath : "(null)");
        setLastError(ZV_ERR_FAILED);
        return rc;
    }
    return 0;
}

unsigned int CZvDocument::getBinary(const unsigned char** ppBuffer, unsigned long* pSize,
                                    unsigned int option) {
    if (ppBuffer == nullptr || pSize == nullptr) {
        ZV_LOG('e', 0, "invalid parameter.");
        setLastError(ZV_ERR_PARAM);
        return 2;
    }
    // Both getters have the same signature, so the size call and the fill call below are written
    // once for either content.
    unsigned long (*fetch)(void*, unsigned char*, unsigned long, unsigned int*) =
        (option & ZV_SER_XML) != 0 ? GetXMLandAppDataBin : GetAppData;
    if ((option & ZV_SER_BUFFER) == 0) {
        ZV_LOG('e', 0, "wrong option: %#x.", option);
        setLastError(ZV_ERR_PARAM);
        return 2;
    }
    unsigned int code = 0;
    const unsigned long size = fetch(m_doc, nullptr, 0, &code);
    if (code != 0) {
        setLastError(ZV_ERR_FAILED);
        return code;
    }
    // One byte more than needed, so that an empty result still has a buffer of
    // its own.
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(size + 1));
    if (buffer == nullptr) {
        ZV_LOG('e', 0, "memory shortage.");
        setLastError(ZV_ERR_MEMORY);
        return 1;
    }
    fetch(m_doc, buffer, size, &code);
    if (code != 0) {
        std::free(buffer);
        setLastError(ZV_ERR_FAILED);
        return code;
    }
    try {
        // The map takes ownership and the destructor frees the buffer. The outputs are set only
        // after this, so the caller never receives a buffer that nobody would free.
        m_buffers.insert(std::make_pair(buffer, size));
    } catch (const std::bad_alloc&) {
        std::free(buffer);
        ZV_LOG('e', 0, "memory shortage.");
        setLastError(ZV_ERR_MEMORY);
        return 1;
    }
    *ppBuffer = buffer;
    *pSize = size;
    return 0;
}

CZvTraverser* CZvDocument::getRoot() {
    unsigned int code = 0;
    void* root = GetDocumentElement(m_doc, &code);
    if (root == nullptr) {
        ZV_LOG('e', code, "failed to get document element.");
        setLastError(ZV_ERR_FAILED);
        return nullptr;
    }
    // The cursor takes over the root handle. If it cannot be made, newTraverser has already set
    // the last error.
    return newTraverser(root);
}

unsigned int CZvDocument::setAppData(const unsigned char* pAppData, unsigned long size) {
    const unsigned int rc = SetAppData(m_doc, pAppData, size);
    if (rc != 0) {
        ZV_LOG('e', rc, "failed to set application data to xml doc.");
        setLastError(ZV_ERR_FAILED);
    }
    return rc;
}

CZvTraverser* CZvDocument::newTraverser(void* pNode) {
    // A null handle gives a null cursor and leaves the last error alone, so callers can pass on
    // the result of a lookup that found nothing.
    if (pNode == nullptr) return nullptr;
    CZvTraverser* traverser = new (std::nothrow) CZvTraverser(*this, pNode);
    if (traverser == nullptr) {
        // The callers pass a fresh handle and keep no copy of it.
        DeleteNode(pNode);
        setLastError(ZV_ERR_MEMORY);
        return nullptr;
    }
    try {
        m_traversers.insert(traverser);
    } catch (const std::bad_alloc&) {
        // The cursor holds pNode by now and releases it when deleted; a DeleteNode here would
        // release it twice.
        delete traverser;
        setLastError(ZV_ERR_MEMORY);
        return nullptr;
    }
    return traverser;
}

unsigned int CZvDocument::getLastError() const { return m_lastError; }

void CZvDocument::setLastError(unsigned int code) { m_lastError = code; }

bool CZvDocument::setProperty(const char* pszName, const char* pszValue) {
    const bool accepted = SetDocumentProperty(m_doc, pszName, pszValue);
    if (!accepted) setLastError(ZV_ERR_FAILED);
    return accepted;
}
