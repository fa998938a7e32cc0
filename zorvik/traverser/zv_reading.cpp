// Reading a cursor's subtree into node-info records. The walk keeps its
// pending nodes on a heap stack: a tree may be far deeper than the call stack.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common_api.h"
#include "zorvik/zorvik.h"
#include "zorvik/zv_traverser.hpp"
#include "zorvik/traverser/node_text.h"

namespace {

using Pending = std::vector<std::pair<CZvTraverser*, zvnodeinfo_t*>>;
using UriReader = unsigned int (*)(CZvTraverser* declaration, std::string* uri);

// A strdup that reports a shortage through the cursor's last error. (The
// record is packed: its fields are assigned, never written through a pointer.)
char* duplicate(CZvTraverser& cursor, const std::string& text) {
    char* copy = strdup(text.c_str());
    if (copy == nullptr) {
        ZV_LOG('e', 0, "memory shortage.");
        cursor.setLastError(ZV_ERR_MEMORY);
    }
    return copy;
}

// A null list is empty only when the lookup says so (last error 0); otherwise
// the list could not be made and the record would come out truncated.
bool listFailed(const CZvDocument& owner, const CZvTraverser* first) {
    return first == nullptr && owner.getLastError() != ZV_ERR_NONE;
}

// Fills the record of one node: name, value, CDATA flag, attribute pairs and
// the children array, whose entries go on the stack to be filled later.
unsigned int fillNode(CZvTraverser& cursor, const CZvDocument& owner, UriReader readUri,
                      zvnodeinfo_t* info, Pending& pending) {
    std::string name;
    std::string value;
    if (cursor.getName(&name) != 0 || cursor.getValue(&value) != 0) return 1;
    info->name = duplicate(cursor, name);
    if (info->name == nullptr) return 1;
    info->value = duplicate(cursor, value);
    if (info->value == nullptr) return 1;
    info->cdata = cursor.hasCData() ? 1 : 0;
    if (cursor.isAttribute()) return 0;

    // Only the document node has an empty name; it has no attribute list.
    if (!name.empty()) {
        CZvTraverser* attribute = cursor.getAttribute(nullptr);
        if (listFailed(owner, attribute)) {
            // A namespace declaration read on its own (a member of an attribute
            // list) is no element either: it has neither attributes nor children.
            if (name.compare(0, 6, "xmlns:") != 0) return 1;
            cursor.setLastError(ZV_ERR_NONE);
            return 0;
        }
        if (attribute != nullptr) {
            const unsigned long count = attribute->getListCount();
            info->attrs = static_cast<zvattr_t*>(std::calloc(count, sizeof(zvattr_t)));
            if (info->attrs == nullptr) {
                cursor.setLastError(ZV_ERR_MEMORY);
                return 1;
            }
            info->nattrs = count;
            for (unsigned long i = 0; i < count && attribute != nullptr; ++i) {
                std::string attrName;
                std::string attrValue;
                if (attribute->getName(&attrName) != 0) return 1;
                // A namespace declaration keeps its URI: with an empty value the
                // pair, added back, would write xmlns:p="", which does not load.
                if (attribute->isAttribute()) {
                    if (attribute->getValue(&attrValue) != 0) return 1;
                } else {
                    const unsigned int code = readUri(attribute, &attrValue);
                    if (code != 0) {
                        attribute->setLastError(code);
                        return 1;
                    }
                }
                zvattr_t& pair = info->attrs[i];
                pair.name = duplicate(cursor, attrName);
                if (pair.name == nullptr) return 1;
                pair.value = duplicate(cursor, attrValue);
                if (pair.value == nullptr) return 1;
                attribute = attribute->getNext();
            }
        }
    }

    CZvTraverser* child = cursor.getChild(nullptr);
    if (listFailed(owner, child)) return 1;
    if (child == nullptr) return 0;
    const unsigned long count = child->getListCount();
    info->children = static_cast<zvnodeinfo_t*>(std::calloc(count, sizeof(zvnodeinfo_t)));
    if (info->children == nullptr) {
        cursor.setLastError(ZV_ERR_MEMORY);
        return 1;
    }
    info->nchildren = count;
    // Pushed last child first, so that the tree is read in document order.
    std::vector<CZvTraverser*> children;
    try {
        children.reserve(count);
        for (unsigned long i = 0; i < count && child != nullptr; ++i) {
            children.push_back(child);
            child = child->getNext();
        }
        for (size_t i = children.size(); i-- > 0;)
            pending.emplace_back(children[i], &info->children[i]);
    } catch (const std::bad_alloc&) {
        ZV_LOG('e', 0, "memory shortage.");
        cursor.setLastError(ZV_ERR_MEMORY);
        return 1;
    }
    return 0;
}

}  // namespace

unsigned int CZvTraverser::read(const zvnodeinfo_t** ppInfo) {
    if (ppInfo == nullptr) {
        ZV_LOG('e', 0, "invalid parameter.");
        setLastError(ZV_ERR_PARAM);
        return 1;
    }
    zvnodeinfo_t* info = static_cast<zvnodeinfo_t*>(std::calloc(1, sizeof(zvnodeinfo_t)));
    if (info == nullptr) {
        ZV_LOG('e', 0, "memory shortage.");
        setLastError(ZV_ERR_MEMORY);
        return 1;
    }
    const unsigned int rc = readInfo(info);
    if (rc != 0) {
        free_nodeinfo(info);
        return rc;
    }
    try {
        m_infos.insert(info);
    } catch (const std::bad_alloc&) {
        free_nodeinfo(info);
        ZV_LOG('e', 0, "memory shortage.");
        setLastError(ZV_ERR_MEMORY);
        return 1;
    }
    *ppInfo = info;
    return 0;
}

unsigned int CZvTraverser::readInfo(zvnodeinfo_t* pInfo) {
    if (pInfo == nullptr) {
        setLastError(ZV_ERR_FAILED);
        return 1;
    }
    const UriReader readUri = [](CZvTraverser* declaration, std::string* uri) {
        return retrieveNodeKeyValue(GetAttributeValue, declaration->m_node, uri);
    };
    Pending pending;
    if (fillNode(*this, m_owner, readUri, pInfo, pending) != 0) return 1;
    while (!pending.empty()) {
        const std::pair<CZvTraverser*, zvnodeinfo_t*> next = pending.back();
        pending.pop_back();
        if (fillNode(*next.first, m_owner, readUri, next.second, pending) != 0) return 1;
    }
    return 0;
}
