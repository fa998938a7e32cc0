// The flat functions of the traverser API: create and close documents, and
// forward everything else to one operation of the document or cursor given.
#include <new>

#include "common_api.h"
#include "zorvik/zv_traverser.h"
#include "zorvik/zv_traverser.hpp"

namespace {

// Checks the pointer it is given, then hands the call to the document or cursor and returns the
// result unchanged. zvCreateDoc comes first: its root cursor is where navigation starts.
// zvCloseDoc comes last, since it ends the life of the cursors and buffers obtained in between. A
// null document or cursor is only logged, because there is no object to keep a last error.
bool badDocument(const CZvDocument* pDoc, const char* function) {
    if (pDoc != nullptr) return false;
    ZV_LOG('e', 0, "%s: invalid document.", function);
    return true;
}

// True means the message is logged and the caller must leave with its own failure value: null, 0
// or 2.
bool badTraverser(const CZvTraverser* pNode, const char* function) {
    if (pNode != nullptr) return false;
    ZV_LOG('e', 0, "%s: invalid node-traverser.", function);
    return true;
}

}  // namespace

// A file path wins over bytes. The outputs are written only on full success; on each failure the
// new document is deleted and *ppDoc and *ppRoot stay as they were.
unsigned int zvCreateDoc(CZvDocument** ppDoc, CZvTraverser** ppRoot, const char* pszFilePath,
                         const unsigned char* pBytes, unsigned long size, const char* pszRootName) {
    if (ppDoc == nullptr || ppRoot == nullptr) {
        ZV_LOG('e', 0, "zvCreateDoc: invalid parameter. %p, %p", static_cast<void*>(ppDoc),
               static_cast<void*>(ppRoot));
        return 2;
    }
    CZvDocument* doc = new (std::nothrow) CZvDocument();
    if (doc == nullptr) {
        ZV_LOG('e', 0, "failed to allocate memory for XML document.");
        return 1;
    }
    if (pszFilePath != nullptr) {
        const unsigned int rc = doc->openFile(pszFilePath);
        if (rc != 0) {
            ZV_LOG('e', rc, "failed to open file. %s", pszFilePath);
            delete doc;
            return rc;
        }
    } else {
        // Bytes and size must be both present or both absent: a null pointer with size 10 is
        // refused, and so is a valid pointer with size 0. Both absent passes, and create then
        // makes a new document.
        if ((pBytes == nullptr) != (size == 0)) {
            ZV_LOG('e', 0, "wrong parameter combination.");
            delete doc;
            return 2;
        }
        const unsigned int rc = doc->create(pBytes, size, pszRootName);
        if (rc != 0) {
            ZV_LOG('e', rc, "failed to create XML from binary data. bin:%p, size:%u",
                   static_cast<const void*>(pBytes), static_cast<unsigned int>(size));
            delete doc;
            return rc;
        }
    }
    CZvTraverser* root = doc->getRoot();
    if (root == nullptr) {
        delete doc;
        ZV_LOG('e', 0, "failed to get root node of XML document.");
        return 1;
    }
    *ppDoc = doc;
    *ppRoot = root;
    return 0;
}

// Deleting null does nothing, so no check is needed.
void zvCloseDoc(CZvDocument* pDoc) { delete pDoc; }

unsigned int zvSerializeDoc(CZvDocument* pDoc, const char* pszFilePath,
                            const unsigned char** ppBuffer, unsigned long* pSize,
                            unsigned int options) {
    if (badDocument(pDoc, "zvSerializeDoc")) return 2;
    // Only the two format flags are compared, so unrelated bits do not disturb the tests below;
    // ZV_SER_DEFAULT overrides both flags.
    const unsigned int low = options & (ZV_SER_XML | ZV_SER_BUFFER);
    const bool full = (options & ZV_SER_DEFAULT) != 0;
    if (pszFilePath != nullptr) {
        // With a path, the buffer arguments are not looked at. A path with ZV_SER_BUFFER alone
        // fails this test and ends in the error at the bottom.
        if (low == ZV_SER_XML || full) return pDoc->saveFile(pszFilePath, ZV_SER_XML);
    } else if (ppBuffer != nullptr && pSize != nullptr) {
        // Tested before the buffer-only case, so that ZV_SER_DEFAULT yields XML even when
        // ZV_SER_BUFFER is set beside it.
        if (low == (ZV_SER_XML | ZV_SER_BUFFER) || full)
            return pDoc->getBinary(ppBuffer, pSize, ZV_SER_XML | ZV_SER_BUFFER);
        if (low == ZV_SER_BUFFER) return pDoc->getBinary(ppBuffer, pSize, ZV_SER_BUFFER);
        ZV_LOG('e', 0, "wrong option: %#x.", options);
        pDoc->setLastError(ZV_ERR_PARAM);
        return 2;
    }
    ZV_LOG('e', 0, "wrong parameter combination: %p, %p, %p", static_cast<const void*>(pszFilePath),
           static_cast<const void*>(ppBuffer), static_cast<void*>(pSize));
    pDoc->setLastError(ZV_ERR_PARAM);
    return 2;
}

unsigned int zvSetAppData(CZvDocument* pDoc, const unsigned char* pAppData, unsigned long size) {
    if (badDocument(pDoc, "zvSetAppData")) return 2;
    return pDoc->setAppData(pAppData, size);
}

unsigned int zvGetLastError(CZvDocument* pDoc) {
    if (badDocument(pDoc, "zvGetLastError")) return 0;
    return pDoc->getLastError();
}

CZvTraverser* zvGetParent(CZvTraverser* pNode) {
    if (badTraverser(pNode, "zvGetParent")) return nullptr;
    return pNode->getParent();
}

// A null name asks for the list of all attributes; the result is the first cursor of that list.
CZvTraverser* zvGetAttribute(CZvTraverser* pNode, const char* pszName) {
    if (badTraverser(pNode, "zvGetAttribute")) return nullptr;
    return pNode->getAttribute(pszName);
}

CZvTraverser* zvGetChild(CZvTraverser* pNode, const char* pszName) {
    if (badTraverser(pNode, "zvGetChild")) return nullptr;
    return pNode->getChild(pszName);
}

// Null after the last sibling comes with last error ZV_ERR_NONE.
CZvTraverser* zvGetNextSibling(CZvTraverser* pNode) {
    if (badTraverser(pNode, "zvGetNextSibling")) return nullptr;
    return pNode->getNextSibling();
}

// Counted from the head of the list, so any member gives the full length: the second of three
// cursors still answers 3.
unsigned long zvListGetCount(CZvTraverser* pNode) {
    if (badTraverser(pNode, "zvListGetCount")) return 0;
    return pNode->getListCount();
}

// Follows the list the cursor was made in, not the tree; no new cursor is created.
CZvTraverser* zvListGetNext(CZvTraverser* pNode) {
    if (badTraverser(pNode, "zvListGetNext")) return nullptr;
    return pNode->getNext();
}

// The cursor keeps the record in its own set, so the caller must not free it.
unsigned int zvReadNode(CZvTraverser* pNode, const zvnodeinfo_t** ppInfo) {
    if (badTraverser(pNode, "zvReadNode")) return 2;
    return pNode->read(ppInfo);
}

CZvTraverser* zvModifyNode(CZvTraverser* pNode, const zvnodeinfo_t* pInfo, unsigned int operation) {
    if (badTraverser(pNode, "zvModifyNode")) return nullptr;
    switch (operation) {
    // Removal needs no record, so pInfo may be null here.
    case ZV_OP_REMOVE: return pNode->remove();
    case ZV_OP_MODIFY:
        // Checked here because the record is read before the cursor is called; add makes its own
        // check.
        if (pInfo == nullptr) {
            ZV_LOG('e', 0, "no node info input.");
            pNode->setLastError(ZV_ERR_PARAM);
            return nullptr;
        }
        return pNode->modify(pInfo->value, pInfo->cdata != 0);
    case ZV_OP_ADD_ATTRIBUTE:
    case ZV_OP_ADD_CHILD: return pNode->add(pInfo, operation);
    default:
        ZV_LOG('e', 0, "%s: invalid operation(%u).", "zvModifyNode", operation);
        pNode->setLastError(ZV_ERR_PARAM);
        return nullptr;
    }
}

CZvTraverser* zvXPathSelectNodes(CZvTraverser* pNode, const char* pszXPath,
                                 const char* pszNamespaces) {
    if (badTraverser(pNode, "zvXPathSelectNodes")) return nullptr;
    // Null can mean no match or failure; the last error tells them apart, being ZV_ERR_NONE for no
    // match.
    return pNode->selectNodes(pszXPath, pszNamespaces);
}
