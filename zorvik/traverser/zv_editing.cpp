// Editing through cursors: replace a value, remove a node, set an attribute,
// add a subtree described by a record.
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common_api.h"
#include "zorvik/zorvik.hpp"
#include "zorvik/zv_traverser.hpp"
#include "plinth/xml_chars.h"

namespace {

const char* printable(const char* text) { return text != nullptr ? text : "(null)"; }

// A caller-built record whose counts promise arrays it does not have would be
// read out of bounds: such a record is refused before anything changes.
// Returns false when memory for the walk runs short.
bool recordIsConsistent(const zvnodeinfo_t* info, bool* consistent) {
    *consistent = true;
    try {
        std::vector<const zvnodeinfo_t*> pending(1, info);
        while (!pending.empty()) {
            const zvnodeinfo_t* current = pending.back();
            pending.pop_back();
            if ((current->nattrs != 0 && current->attrs == nullptr) ||
                (current->nchildren != 0 && current->children == nullptr)) {
                *consistent = false;
                return true;
            }
            for (unsigned long i = 0; i < current->nchildren; ++i)
                pending.push_back(&current->children[i]);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

CZvTraverser* CZvTraverser::modify(const char* pszValue, bool cdata) {
    const unsigned int rc = isAttribute() ? PutAttributeValue(m_node, pszValue)
                                          : ReplaceElementValue(m_node, pszValue, cdata ? 1 : 0);
    if (rc != 0) {
        setLastError(ZV_ERR_FAILED);
        return nullptr;
    }
    return this;
}

CZvTraverser* CZvTraverser::remove() {
    CZvTraverser* sibling = getNextSibling();
    CZvTraverser* parent = getParent();
    if (isAttribute()) {
        std::string name;
        // A name that cannot be read removes nothing: that is no success.
        if (getName(&name) != 0 || parent == nullptr) return nullptr;
        const unsigned int rc = RemoveAttribute(parent->m_node, name.c_str());
        if (rc != 0) {
            ZV_LOG('e', rc, "failed to remove attribute[%s].", name.c_str());
            setLastError(ZV_ERR_FAILED);
            return nullptr;
        }
    } else {
        const unsigned int rc = RemoveElement(m_node);
        if (rc != 0) {
            ZV_LOG('e', rc, "failed to remove node.");
            setLastError(ZV_ERR_FAILED);
            return nullptr;
        }
    }
    return sibling != nullptr ? sibling : parent;
}

CZvTraverser* CZvTraverser::addAttribute(const char* pszName, const char* pszValue) {
    // The name becomes an XPath step below: anything but an XML name could
    // select other nodes.
    if (!plinth::detail::isXmlName(pszName)) {
        ZV_LOG('e', 0, "invalid attribute name[%s].", printable(pszName));
        setLastError(ZV_ERR_PARAM);
        return nullptr;
    }
    // A default namespace declaration reads as "xmlns:"; written under that
    // name it would not load again.
    const char* name = std::strcmp(pszName, "xmlns:") == 0 ? "xmlns" : pszName;
    const unsigned int rc = SetAttribute(m_node, name, pszValue);
    if (rc != 0) {
        ZV_LOG('e', rc, "failed to add attribute[%s=%s].", pszName, printable(pszValue));
        setLastError(ZV_ERR_FAILED);
        return nullptr;
    }
    CZvTraverser* attribute = getAttribute(name);
    // The pair is set: a lookup that cannot select it (a namespace declaration
    // such as "xmlns:p", a prefix not declared yet) is an empty result.
    if (attribute == nullptr && m_owner.getLastError() == ZV_ERR_FAILED) setLastError(ZV_ERR_NONE);
    return attribute;
}

CZvTraverser* CZvTraverser::add(const zvnodeinfo_t* pInfo, unsigned int operation) {
    if (pInfo == nullptr) {
        ZV_LOG('e', 0, "invalid parameter.");
        setLastError(ZV_ERR_PARAM);
        return nullptr;
    }
    if (isAttribute()) {
        ZV_LOG('e', 0,
               "cannot add child or attribute node, because this is an attribute "
               "node.");
        setLastError(ZV_ERR_PARAM);
        return nullptr;
    }
    if (operation == ZV_OP_ADD_ATTRIBUTE) return addAttribute(pInfo->name, pInfo->value);
    if (operation != ZV_OP_ADD_CHILD) {
        ZV_LOG('e', 0, "invalid operation : %u.", operation);
        setLastError(ZV_ERR_PARAM);
        return nullptr;
    }
    bool consistent = true;
    if (!recordIsConsistent(pInfo, &consistent)) {
        ZV_LOG('e', 0, "memory shortage.");
        setLastError(ZV_ERR_MEMORY);
        return nullptr;
    }
    if (!consistent) {
        ZV_LOG('e', 0, "invalid parameter.");
        setLastError(ZV_ERR_PARAM);
        return nullptr;
    }

    // Depth first, each child complete before its next sibling; the stack
    // holds (parent cursor, record) pairs still to be created, last child first.
    std::vector<std::pair<CZvTraverser*, const zvnodeinfo_t*>> pending;
    CZvTraverser* top = nullptr;
    try {
        pending.emplace_back(this, pInfo);
        while (!pending.empty()) {
            const std::pair<CZvTraverser*, const zvnodeinfo_t*> next = pending.back();
            pending.pop_back();
            const zvnodeinfo_t* info = next.second;
            unsigned int code = 1;
            void* element =
                CreateElementWithValue(next.first->m_node, info->name, info->value, info->nsuri,
                                       static_cast<int>(info->cdata), &code);
            if (element == nullptr) {
                ZV_LOG('e', code, "failed to add child node.");
                setLastError(ZV_ERR_FAILED);
                return nullptr;
            }
            CZvTraverser* cursor = m_owner.newTraverser(element);
            if (cursor == nullptr) return nullptr;
            if (top == nullptr) top = cursor;
            for (unsigned long i = 0; i < info->nattrs; ++i) {
                // Each pair's status is what its call returns: a cursor, or
                // null with ZV_ERR_NONE when the pair is set without a cursor
                // on it. An override that fails without a word has failed.
                const unsigned int before = m_owner.getLastError();
                setLastError(ZV_ERR_FAILED);
                if (cursor->addAttribute(info->attrs[i].name, info->attrs[i].value) != nullptr)
                    setLastError(before);
                else if (m_owner.getLastError() != ZV_ERR_NONE)
                    return nullptr;
            }
            for (unsigned long i = info->nchildren; i-- > 0;)
                pending.emplace_back(cursor, &info->children[i]);
        }
    } catch (const std::bad_alloc&) {
        ZV_LOG('e', 0, "memory shortage.");
        setLastError(ZV_ERR_MEMORY);
        return nullptr;
    }
    return top;
}
