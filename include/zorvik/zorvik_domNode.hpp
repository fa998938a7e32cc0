// CZorvik_DomNode: one node of an engine document, as element handles of the
// handle API carry it. The wrapper owns exactly one reference to its node:
// destroying it gives that reference up and never changes the tree, and a
// node taken out of its tree lives on while a wrapper holds it.
#ifndef ZORVIK_DOMNODE_HPP
#define ZORVIK_DOMNODE_HPP

#include "zorvik/export.h"

namespace zorvik {
namespace engine {
class Node;
}
}  // namespace zorvik

// Untyped pointers to engine nodes are zorvik::engine::Node pointers; the
// untyped lists are zorvik::engine::NodeArray pointers. Every node or list a
// member returns carries one reference for the caller. Codes: 0 success,
// 1 failure, 3 buffer too small (2 where a member says so).
class ZORVIK_EXPORT CZorvik_DomNode {
public:
    CZorvik_DomNode();
    virtual ~CZorvik_DomNode();
    CZorvik_DomNode(const CZorvik_DomNode&) = delete;
    CZorvik_DomNode& operator=(const CZorvik_DomNode&) = delete;

    // Takes over the caller's reference of pNode; false for null.
    bool InitializeWrapper(void* pNode);
    // The wrapped node, without an added reference.
    void* GetNodePtr();

    // Identity and navigation. Text getters: a null buffer asks for the
    // length; a buffer needs the length + 1 bytes for the NUL.
    bool IsAttribute() const;
    bool HasCData();  // always false
    unsigned long GetNodeName(char* buffer, unsigned long bufSize, unsigned int* pErrCode);
    unsigned int GetChildElementNodesForName(const char* pElementName, void** pElementList);
    unsigned int GetAllChildElementNodes(void** pElementList);
    void* GetFirstChildOnNode(unsigned int* pErrCode);
    void* GetLastChildOnNode(unsigned int* pErrCode);
    void* GetPreviousSiblingNode(unsigned int* pErrCode);
    void* GetNextSiblingNode(unsigned int* pErrCode);
    void* GetParentOnNode(unsigned int* pErrCode);

    // Tree editing. What goes into the tree is a deep copy of the node given;
    // the members return the node now in the tree.
    void* CreateElementOnNode(const char* elementName, const char* value, const char* nameSpaceURI,
                              int isCData, unsigned int* pErrCode);
    void* CloneNodeOnSameLevel(bool deep, unsigned int* pErrCode);
    unsigned int RemoveElementNode();
    void* AppendChildNode(CZorvik_DomNode* pAppend, unsigned int* pErrCode);
    void* ReplaceChildNode(CZorvik_DomNode* pReplace, CZorvik_DomNode* pChild,
                           unsigned int* pErrCode);
    void* InsertBeforeNode(CZorvik_DomNode* pInsert, CZorvik_DomNode* pChild,
                           unsigned int* pErrCode);
    // Takes that very node out of this node's children again; nothing else.
    void RemoveChildNode(void* pChildNode);

    // Values and attributes.
    unsigned long GetElementValueNode(char* buffer, unsigned long bufSize, unsigned int* pErrCode);
    unsigned long GetElementTextNode(char* buffer, unsigned long bufSize, unsigned int* pErrCode);
    unsigned int SetElementValueNode(const char* pTextValue, int isCData);
    unsigned int ReplaceText(const char* pTextValue, int notUsed);
    unsigned int GetAttributeNodes(void** pAttributeList);
    unsigned int SetAttributeForNode(const char* pAttributeName, const char* pAttributeValue);
    unsigned long GetAttributeValueOnNode(char* buffer, unsigned long bufSize,
                                          unsigned int* pErrCode);
    unsigned int PutAttributeValueOnNode(const char* pAttributeValue);
    unsigned int RemoveAttributeNode(const char* pAttributeName);

    // XPath with this node as context; the element and attribute nodes selected.
    unsigned int SelectNodesByXpath(const char* pXPath, void** pSearchedList);

    zorvik::engine::Node* m_pXMLNode;  // one reference, owned; null until initialised
};

namespace zorvik_domcomm {
// A new wrapper that takes over pNode's reference, or null.
ZORVIK_EXPORT CZorvik_DomNode* CreateZorvikDomNode(void* pNode);
// Whether the node's kind number is nodeType (a null node has kind 0).
ZORVIK_EXPORT bool IsNodeType(int nodeType, void* pNode);
}  // namespace zorvik_domcomm

// Gives up one reference of a bare engine node; null is ignored.
ZORVIK_EXPORT void ReleaseXMLNode(void* pNode);

#endif
