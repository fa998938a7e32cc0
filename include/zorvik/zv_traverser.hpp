/// \file zorvik/zv_traverser.hpp
/// \brief The traverser API as classes: a document object that owns every
/// cursor, record and buffer it hands out, and node cursors on its elements
/// and attributes. Every operation is virtual, and operations call each other
/// only through their virtual slots, so a subclass sees every step.
#ifndef ZORVIK_ZV_TRAVERSER_HPP
#define ZORVIK_ZV_TRAVERSER_HPP

#include <set>
#include <string>
#include <utility>

#include "zorvik/export.h"
#include "zorvik/zv_nodeinfo.h"
#include "zorvik/zv_traverser.h"

/// Handle API text getters (GetElementName(), GetElementValue(),
/// GetAttributeName(), GetAttributeValue()), for the cursors' reads.
typedef unsigned long (*ZvTextFetch)(const void* node, char* buffer, unsigned long bufSize,
                                     unsigned int* pErrCode);
/// Handle API node-list fetchers (GetAllChildElements(), GetAttributes()), for getNodeList().
typedef unsigned long (*ZvNodeListFetch)(void* node, void** pOutElements,
                                         unsigned long elementsBufSize, unsigned long* pStored,
                                         unsigned int* pErrCode);

/// A document object: holds one handle API document and owns every cursor,
/// record and buffer it hands out until it is destroyed. Operations that fail
/// set the last error (the ZV_ERR_ codes).
class ZORVIK_EXPORT CZvDocument {
public:
    /// An empty object: no document, no cursors, last error 0.
    CZvDocument();
    /// Destroys every cursor, releases every buffer, then deletes the document.
    virtual ~CZvDocument();
    CZvDocument(const CZvDocument&) = delete;
    CZvDocument& operator=(const CZvDocument&) = delete;

    /// Loads an XML file.
    /// \param pszFilePath the file's path
    /// \return 0; 1 when a document is already held (last error ::ZV_ERR_EXISTS);
    ///         else the handle API's code.
    virtual unsigned int openFile(const char* pszFilePath);
    /// Takes a container, or makes a new document.
    /// \param pBytes a container; null with size 0 for a new document
    /// \param size the container's length
    /// \param pszRootName the new document's root name; null for "root"
    /// \return 0; 1 when a document is already held; else the handle API's code.
    virtual unsigned int create(const unsigned char* pBytes, unsigned long size,
                                const char* pszRootName);
    /// Saves the XML text to a file.
    /// \param pszFilePath the file's path
    /// \param option exactly ::ZV_SER_XML
    /// \return 0; 1 for another option; else the code of Save().
    virtual unsigned int saveFile(const char* pszFilePath, unsigned int option);
    /// A buffer with the container or the application data.
    /// \param ppBuffer out: the buffer; it stays the document's, unchanged by
    ///        later edits, until the document is destroyed
    /// \param pSize out: its size
    /// \param option ::ZV_SER_BUFFER, with ::ZV_SER_XML for the container
    /// \return 0 with both outs set; 2 for a null out or a wrong option; 1 when
    ///         memory runs short; else the handle API's code.
    virtual unsigned int getBinary(const unsigned char** ppBuffer, unsigned long* pSize,
                                   unsigned int option);
    /// A cursor on the root element, owned by the document; or null.
    /// \return the cursor.
    virtual CZvTraverser* getRoot();
    /// Replaces the application data with a copy of the bytes given.
    /// \param pAppData the data; may be null only with size 0
    /// \param size its length; 0 clears it
    /// \return 0 or the code of SetAppData().
    virtual unsigned int setAppData(const unsigned char* pAppData, unsigned long size);
    /// A new cursor that takes over an element handle; the document owns it.
    /// \param pNode the element handle; on failure it is released
    /// \return the cursor; null for a null handle, or when memory runs short
    ///         (last error ::ZV_ERR_MEMORY).
    virtual CZvTraverser* newTraverser(void* pNode);
    /// The last-error code.
    /// \return a ZV_ERR_ code.
    virtual unsigned int getLastError() const;
    /// Stores the last-error code.
    /// \param code a ZV_ERR_ code
    virtual void setLastError(unsigned int code);
    /// Sets a property of the handle API document.
    /// \param pszName the property's name
    /// \param pszValue its value
    /// \return true when accepted; otherwise last error ::ZV_ERR_FAILED.
    virtual bool setProperty(const char* pszName, const char* pszValue);

protected:
    void* m_doc;                           ///< the handle API document, or null
    std::set<CZvTraverser*> m_traversers;  ///< every cursor made, owned
    std::set<std::pair<unsigned char*, unsigned long> > m_buffers;  ///< every buffer handed out
    unsigned int m_lastError;                                       ///< the last-error code
};

/// A cursor on an element or attribute of a document, and a member of a
/// list of cursors. Every operation is virtual, and operations call each
/// other only through their virtual slots, so a subclass sees every step.
/// Cursors returned are new and owned by the document; a null result is an
/// empty result when the last error is ::ZV_ERR_NONE, else a failure.
class ZORVIK_EXPORT CZvTraverser {
public:
    /// A lone cursor (a list of one).
    /// \param owner the document that owns the cursor
    /// \param pNode the element handle, which the cursor owns
    CZvTraverser(CZvDocument& owner, void* pNode);
    /// Releases the cursor's records and its element handle; unlinks nothing.
    virtual ~CZvTraverser();
    CZvTraverser(const CZvTraverser&) = delete;
    CZvTraverser& operator=(const CZvTraverser&) = delete;

    /// The node's qualified name.
    /// \param pName out: the name
    /// \return 0, or 1 on failure.
    virtual unsigned int getName(std::string* pName);
    /// The node's value: an attribute's value, an element's first text.
    /// \param pValue out: the value
    /// \return 0, or 1 on failure.
    virtual unsigned int getValue(std::string* pValue);
    /// A cursor on the parent element (an attribute's owner).
    /// \return the cursor, or null.
    virtual CZvTraverser* getParent();
    /// A list on child elements.
    /// \param pszName null: all child elements; else an XPath expression relative to the node
    /// \return the list's first cursor, or null.
    virtual CZvTraverser* getChild(const char* pszName);
    /// A cursor on the next sibling element.
    /// \return the cursor, or null (always for an attribute).
    virtual CZvTraverser* getNextSibling();
    /// A list on attributes.
    /// \param pszName null: all attributes, then namespace declarations; else "@" and the name
    /// \return the list's first cursor, or null.
    virtual CZvTraverser* getAttribute(const char* pszName);
    /// The number of cursors in this cursor's list.
    /// \return the number.
    virtual unsigned long getListCount() const;
    /// The next cursor of this cursor's list.
    /// \return the cursor, or null at the end.
    virtual CZvTraverser* getNext();
    /// A list on the nodes an XPath 1.0 expression selects from this node.
    /// \param pszXPath the expression
    /// \param pszNamespaces declarations for its prefixes ("xmlns:p='urn:p'"), or null
    /// \return the list's first cursor, or null.
    virtual CZvTraverser* selectNodes(const char* pszXPath, const char* pszNamespaces);
    /// Whether the cursor is on an attribute.
    /// \return true for an attribute.
    virtual bool isAttribute() const;
    /// Whether the element's value is a CDATA section.
    /// \return the handle API's answer; false for an attribute.
    virtual bool hasCData() const;
    /// Replaces the node's value: an attribute's value, or an element's whole content.
    /// \param pszValue the new value
    /// \param cdata handed on as the CDATA flag (an element's content becomes plain text)
    /// \return this cursor, or null.
    virtual CZvTraverser* modify(const char* pszValue, bool cdata);
    /// Removes the node from the document.
    /// \return a cursor on the next sibling, else on the parent; or null.
    virtual CZvTraverser* remove();
    /// Sets an attribute, or appends a child element with the record's whole subtree.
    /// \param pInfo the record; only read
    /// \param operation ::ZV_OP_ADD_ATTRIBUTE or ::ZV_OP_ADD_CHILD
    /// \return a cursor on the new attribute or element, or null (what was added
    ///         before a failure stays).
    virtual CZvTraverser* add(const zvnodeinfo_t* pInfo, unsigned int operation);
    /// Reads the node and everything below it into a record.
    /// \param ppInfo out: the record; it belongs to this cursor until the
    ///        document is destroyed
    /// \return 0, or 1 on failure (the out is not written).
    virtual unsigned int read(const zvnodeinfo_t** ppInfo);
    /// Sets the owning document's last error.
    /// \param code a ZV_ERR_ code
    virtual void setLastError(unsigned int code);
    /// Makes a list of new cursors, one for each handle.
    /// \param pNodes the element handles, which the cursors take over
    /// \param count their number, 1 at least
    /// \return the list's first cursor, or null.
    virtual CZvTraverser* createList(void** pNodes, unsigned long count);
    /// Links this cursor behind another in its list.
    /// \param pPrevious the preceding cursor; null makes this cursor a list's head
    virtual void linkNextTo(CZvTraverser* pPrevious);
    /// Sets an attribute on the element.
    /// \param pszName the attribute's qualified name
    /// \param pszValue its value
    /// \return a one-member list on the attribute set; null with last error
    ///         ::ZV_ERR_NONE when it is set but no lookup selects it (a
    ///         namespace declaration); null with another last error when it is
    ///         not set. add() goes on after the first two and stops at the
    ///         third, also for an override.
    virtual CZvTraverser* addAttribute(const char* pszName, const char* pszValue);
    /// Fills a record from the node, recursively.
    /// \param pInfo the record, zero-filled by the caller
    /// \return 0, or 1 on failure.
    virtual unsigned int readInfo(zvnodeinfo_t* pInfo);
    /// A list on the nodes a handle API fetcher gives.
    /// \param fetch GetAllChildElements() or GetAttributes()
    /// \return the list's first cursor, or null.
    virtual CZvTraverser* getNodeList(ZvNodeListFetch fetch);

protected:
    void* m_node;                     ///< the element or attribute handle, owned
    std::set<zvnodeinfo_t*> m_infos;  ///< every record read handed out, owned
    CZvDocument& m_owner;             ///< the document that owns the cursor
    CZvTraverser* m_head;             ///< the first cursor of the list
    CZvTraverser* m_next;             ///< the next cursor of the list, or null
};

#endif
