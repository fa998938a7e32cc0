// The traverser API as classes: a document object that owns every cursor,
// record and buffer it hands out, and node cursors on its elements and
// attributes. Every operation is virtual, and operations call each other only
// through their virtual slots, so a subclass sees every step.
#ifndef ZORVIK_ZV_TRAVERSER_HPP
#define ZORVIK_ZV_TRAVERSER_HPP

#include <set>
#include <string>
#include <utility>

#include "zorvik/export.h"
#include "zorvik/zv_nodeinfo.h"
#include "zorvik/zv_traverser.h"

// Handle API text getters (GetElementName, GetElementValue, GetAttributeName,
// GetAttributeValue) and node-list fetchers (GetAllChildElements, GetAttributes).
typedef unsigned long (*ZvTextFetch)(const void* node, char* buffer, unsigned long bufSize,
                                     unsigned int* pErrCode);
typedef unsigned long (*ZvNodeListFetch)(void* node, void** pOutElements,
                                         unsigned long elementsBufSize, unsigned long* pStored,
                                         unsigned int* pErrCode);

class ZORVIK_EXPORT CZvDocument {
public:
    CZvDocument();
    // Destroys every cursor, releases every buffer, then deletes the document.
    virtual ~CZvDocument();
    CZvDocument(const CZvDocument&) = delete;
    CZvDocument& operator=(const CZvDocument&) = delete;

    // 0, 1 when a document is already held (last error 102), else the handle API's code.
    virtual unsigned int openFile(const char* pszFilePath);
    // No bytes and size 0: a new document with that root ("root" when null);
    // otherwise the bytes are a container.
    virtual unsigned int create(const unsigned char* pBytes, unsigned long size,
                                const char* pszRootName);
    // option must be exactly ZV_SER_XML.
    virtual unsigned int saveFile(const char* pszFilePath, unsigned int option);
    // The buffer stays the document's, unchanged by later edits, until it is destroyed.
    virtual unsigned int getBinary(const unsigned char** ppBuffer, unsigned long* pSize,
                                   unsigned int option);
    virtual CZvTraverser* getRoot();
    virtual unsigned int setAppData(const unsigned char* pAppData, unsigned long size);
    // Takes over the element handle; null for a null handle. On failure the
    // handle is released.
    virtual CZvTraverser* newTraverser(void* pNode);
    virtual unsigned int getLastError() const;
    virtual void setLastError(unsigned int code);
    virtual bool setProperty(const char* pszName, const char* pszValue);

protected:
    void* m_doc;
    std::set<CZvTraverser*> m_traversers;
    std::set<std::pair<unsigned char*, unsigned long> > m_buffers;
    unsigned int m_lastError;
};

class ZORVIK_EXPORT CZvTraverser {
public:
    // A lone cursor (a list of one) that owns pNode.
    CZvTraverser(CZvDocument& owner, void* pNode);
    // Releases the cursor's records and its element handle; unlinks nothing.
    virtual ~CZvTraverser();
    CZvTraverser(const CZvTraverser&) = delete;
    CZvTraverser& operator=(const CZvTraverser&) = delete;

    virtual unsigned int getName(std::string* pName);
    virtual unsigned int getValue(std::string* pValue);
    virtual CZvTraverser* getParent();
    virtual CZvTraverser* getChild(const char* pszName);
    virtual CZvTraverser* getNextSibling();
    virtual CZvTraverser* getAttribute(const char* pszName);
    virtual unsigned long getListCount() const;
    virtual CZvTraverser* getNext();
    virtual CZvTraverser* selectNodes(const char* pszXPath, const char* pszNamespaces);
    virtual bool isAttribute() const;
    virtual bool hasCData() const;
    virtual CZvTraverser* modify(const char* pszValue, bool cdata);
    virtual CZvTraverser* remove();
    virtual CZvTraverser* add(const zvnodeinfo_t* pInfo, unsigned int operation);
    // The record belongs to this cursor until the document is destroyed.
    virtual unsigned int read(const zvnodeinfo_t** ppInfo);
    virtual void setLastError(unsigned int code);
    virtual CZvTraverser* createList(void** pNodes, unsigned long count);
    virtual void linkNextTo(CZvTraverser* pPrevious);
    // A one-member list on the attribute set; null with last error ZV_ERR_NONE
    // when it is set but no lookup selects it (a namespace declaration), null
    // with another last error when it is not set. add goes on after the first
    // two and stops at the third, also for an override.
    virtual CZvTraverser* addAttribute(const char* pszName, const char* pszValue);
    virtual unsigned int readInfo(zvnodeinfo_t* pInfo);
    virtual CZvTraverser* getNodeList(ZvNodeListFetch fetch);

protected:
    void* m_node;
    std::set<zvnodeinfo_t*> m_infos;
    CZvDocument& m_owner;
    CZvTraverser* m_head;
    CZvTraverser* m_next;
};

#endif
