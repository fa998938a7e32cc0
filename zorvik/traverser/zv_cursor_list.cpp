// Cursor lists: chains of cursors made from an array of element handles.
#include "zorvik/zorvik.h"
#include "zorvik/zv_traverser.hpp"

CZvTraverser* CZvTraverser::createList(void** pNodes, unsigned long count) {
    CZvTraverser* previous = nullptr;
    for (unsigned long i = 0; i < count; ++i) {
        CZvTraverser* cursor = m_owner.newTraverser(pNodes[i]);
        if (cursor == nullptr) {
            // newTraverser has released its own handle; no cursor takes the rest.
            for (unsigned long rest = i + 1; rest < count; ++rest) {
                if (pNodes[rest] != nullptr) DeleteNode(pNodes[rest]);
                pNodes[rest] = nullptr;
            }
            return nullptr;
        }
        cursor->linkNextTo(previous);
        previous = cursor;
    }
    return previous != nullptr ? previous->m_head : nullptr;
}

void CZvTraverser::linkNextTo(CZvTraverser* pPrevious) {
    if (pPrevious != nullptr) {
        pPrevious->m_next = this;
        m_head = pPrevious->m_head;
    } else {
        m_head = this;
    }
}

unsigned long CZvTraverser::getListCount() const {
    unsigned long count = 0;
    for (const CZvTraverser* cursor = m_head; cursor != nullptr; cursor = cursor->m_next) ++count;
    return count;
}

CZvTraverser* CZvTraverser::getNext() { return m_next; }
