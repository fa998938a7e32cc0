// Cursor navigation: parent, next sibling, children, attributes and XPath
// selection. Every step makes new cursors, owned by the document.
#include <cstdlib>
#include <string>

#include "common_api.h"
#include "zorvik/zorvik.hpp"
#include "zorvik/zv_traverser.hpp"
#include "zorvik/traverser/handle_array.h"

namespace {

// The array for the second call of a list's two, or none after the record.
void** handleArrayFor(unsigned long count) {
    // A shortage is only logged here: both callers set ZV_ERR_MEMORY on null, and both release the
    // array with std::free.
    void** handles = newHandleArray(count);
    if (handles == nullptr)
        ZV_LOG('e', 0, "memory shortage for PNODE[%u].", static_cast<unsigned int>(count));
    return handles;
}

}  // namespace

CZvTraverser* CZvTraverser::getParent() {
    // An attribute finds its owning element through the XPath step "..", so this branch also sets
    // the document's selection language.
    if (isAttribute()) return selectNodes("..", nullptr);
    unsigned int code = 1;
    void* parent = GetParentNode(m_node, &code);
    if (parent == nullptr) {
        ZV_LOG('e', code, "failed to get parent node.");
        setLastError(ZV_ERR_FAILED);
    }
    return m_owner.newTraverser(parent);
}

CZvTraverser* CZvTraverser::getNextSibling() {
    // An attribute gets null with the last error left as it was; the element path below resets it
    // to ZV_ERR_NONE when there is no sibling.
    if (isAttribute()) return nullptr;
    unsigned int code = 0;
    void* sibling = GetNextSibling(m_node, &code);
    // No next sibling is an empty result, whatever the handle API says.
    if (sibling == nullptr) setLastError(ZV_ERR_NONE);
    return m_owner.newTraverser(sibling);
}

CZvTraverser* CZvTraverser::getChild(const char* pszName) {
    // The name is evaluated as an XPath expression relative to this node, so a path or predicate
    // works too; null lists the child elements instead.
    if (pszName != nullptr) return selectNodes(pszName, nullptr);
    return getNodeList(GetAllChildElements);
}

CZvTraverser* CZvTraverser::getAttribute(const char* pszName) {
    if (pszName == nullptr) return getNodeList(GetAttributes);
    std::string expression;
    try {
        // A name such as "id" becomes "@id". Nothing is escaped, which is why addAttribute checks
        // its name before calling this.
        expression.append("@").append(pszName);
    } catch (const std::bad_alloc&) {
        ZV_LOG('e', 0, "memory shortage.");
        setLastError(ZV_ERR_MEMORY);
        return nullptr;
    }
    return selectNodes(expression.c_str(), nullptr);
}

// Calls fetch twice, first for the count and then for the handles. A null return with ZV_ERR_NONE
// means an empty list; the failures found here set another code, and readers of a subtree rely on
// that difference.
CZvTraverser* CZvTraverser::getNodeList(ZvNodeListFetch fetch) {
    if (fetch == nullptr) {
        ZV_LOG('e', 0, "internal error.");
        setLastError(ZV_ERR_FAILED);
        return nullptr;
    }
    unsigned long stored = 0;
    unsigned int code = 1;
    const unsigned long count = fetch(m_node, nullptr, 0, &stored, &code);
    if (code != 0) {
        ZV_LOG('e', code, "failed to get number of nodes.");
        setLastError(ZV_ERR_FAILED);
        return nullptr;
    }
    if (count == 0) {
        ZV_LOG('i', 0, "there's no node.");
        setLastError(ZV_ERR_NONE);
        return nullptr;
    }
    void** handles = handleArrayFor(count);
    if (handles == nullptr) {
        setLastError(ZV_ERR_MEMORY);
        return nullptr;
    }
    stored = 0;
    fetch(m_node, handles, count, &stored, &code);
    // Both calls must agree: with a count of 3 and only 2 stored, the list is refused, the stored
    // handles are released and then the array is freed.
    if (code != 0 || stored != count) {
        ZV_LOG('e', code, "failed to get nodes.");
        setLastError(ZV_ERR_FAILED);
        releaseStoredHandles(handles, stored, count);
        std::free(handles);
        return nullptr;
    }
    CZvTraverser* first = createList(handles, count);
    // Only the array is freed on success; the handles in it went to createList and must not be
    // released here.
    std::free(handles);
    return first;
}

CZvTraverser* CZvTraverser::selectNodes(const char* pszXPath, const char* pszNamespaces) {
    if (!m_owner.setProperty("SelectionLanguage", "XPath")) return nullptr;
    // The properties are set on the document, not on this cursor, so they outlast the call. With
    // null namespaces, this call leaves the earlier setting alone.
    if (pszNamespaces != nullptr && !m_owner.setProperty("SelectionNamespaces", pszNamespaces))
        return nullptr;
    unsigned long count = 0;
    unsigned int rc = SelectNodesInElement(m_node, pszXPath, nullptr, 0, &count);
    // No match is an empty result, not a failure, so it must be tested before the general rc
    // check.
    if (rc == zorvik::kNoMatch) {
        setLastError(ZV_ERR_NONE);
        return nullptr;
    }
    if (rc != 0) {
        ZV_LOG('e', rc, "failed to get number of selected element nodes.");
        setLastError(ZV_ERR_FAILED);
        return nullptr;
    }
    if (count == 0) {
        ZV_LOG('i', 0, "there's no hit.");
        setLastError(ZV_ERR_NONE);
        return nullptr;
    }
    void** handles = handleArrayFor(count);
    if (handles == nullptr) {
        setLastError(ZV_ERR_MEMORY);
        return nullptr;
    }
    unsigned long selected = 0;
    rc = SelectNodesInElement(m_node, pszXPath, handles, count, &selected);
    if (rc != 0 || selected != count) {
        ZV_LOG('e', rc, "failed to select element nodes by XPath.");
        setLastError(ZV_ERR_FAILED);
        releaseStoredHandles(handles, selected, count);
        std::free(handles);
        return nullptr;
    }
    CZvTraverser* first = createList(handles, count);
    std::free(handles);
    return first;
}
