/// \file zorvik/zorvik_domNode.hpp
/// \brief CZorvik_DomNode: one node of an engine document, as element handles
/// of the handle API carry it. The wrapper owns exactly one reference to its
/// node: destroying it gives that reference up and never changes the tree,
/// and a node taken out of its tree lives on while a wrapper holds it.
#ifndef ZORVIK_DOMNODE_HPP
#define ZORVIK_DOMNODE_HPP

#include "zorvik/export.h"

namespace zorvik {
namespace engine {
class Node;
}
}  // namespace zorvik

/// A node wrapper. Untyped pointers to engine nodes are zorvik::engine::Node
/// pointers; the untyped lists are zorvik::engine::NodeArray pointers, for
/// CZorvik_DomNodeList or ReleaseXMLNodeList(). Every node or list a member
/// returns carries one reference for the caller (ReleaseXMLNode()). Codes are
/// those of ::ZorvikResultCode: 0 success, 1 failure, 3 buffer too small (2
/// where a member says so). Text getters follow the size protocol of
/// zorvik.h: a null buffer asks for the length; a buffer needs the length + 1
/// bytes for the NUL. Edits check everything before their first change, and
/// refuse text XML cannot carry and names that are not XML names.
class ZORVIK_EXPORT CZorvik_DomNode {
public:
    /// A wrapper without node.
    CZorvik_DomNode();
    /// Gives up the node's reference; the tree does not change.
    virtual ~CZorvik_DomNode();
    CZorvik_DomNode(const CZorvik_DomNode&) = delete;
    CZorvik_DomNode& operator=(const CZorvik_DomNode&) = delete;

    /// Takes over the caller's reference of a node.
    /// \param pNode the engine node
    /// \return false for null.
    bool InitializeWrapper(void* pNode);
    /// The wrapped node, without an added reference.
    /// \return the engine node, or null.
    void* GetNodePtr();

    /// Whether the node is an attribute (not a namespace declaration).
    /// \return true for an attribute.
    bool IsAttribute() const;
    /// Always false.
    /// \return false.
    bool HasCData();
    /// The node's qualified name ("xmlns:" and the prefix for a namespace declaration).
    /// \param buffer where to write the name and a NUL; null asks for the length
    /// \param bufSize the buffer's size
    /// \param pErrCode out: 0, 1 or 3
    /// \return the name's length in bytes.
    unsigned long GetNodeName(char* buffer, unsigned long bufSize, unsigned int* pErrCode);
    /// The child elements of a name.
    /// \param pElementName the qualified name
    /// \param pElementList out: a new engine array of them
    /// \return 0 or 1.
    unsigned int GetChildElementNodesForName(const char* pElementName, void** pElementList);
    /// All child elements.
    /// \param pElementList out: a new engine array of them
    /// \return 0 or 1.
    unsigned int GetAllChildElementNodes(void** pElementList);
    /// The first child element.
    /// \param pErrCode out: 0, or 1 when there is none
    /// \return the engine node, or null.
    void* GetFirstChildOnNode(unsigned int* pErrCode);
    /// The last child element.
    /// \param pErrCode out: 0, or 1 when there is none
    /// \return the engine node, or null.
    void* GetLastChildOnNode(unsigned int* pErrCode);
    /// The nearest preceding sibling element.
    /// \param pErrCode out: 0, or 1 when there is none
    /// \return the engine node, or null.
    void* GetPreviousSiblingNode(unsigned int* pErrCode);
    /// The nearest following sibling element.
    /// \param pErrCode out: 0, or 1 when there is none
    /// \return the engine node, or null.
    void* GetNextSiblingNode(unsigned int* pErrCode);
    /// The parent (the document node above the root element).
    /// \param pErrCode out: 0, or 1 when there is none
    /// \return the engine node, or null.
    void* GetParentOnNode(unsigned int* pErrCode);

    /// Appends a new child element.
    /// \param elementName its name
    /// \param value its text, or null
    /// \param nameSpaceURI its default namespace when the name has no prefix, or null
    /// \param isCData non-zero: the value becomes a CDATA section
    /// \param pErrCode out: 0 or 1
    /// \return the new element, or null.
    void* CreateElementOnNode(const char* elementName, const char* value, const char* nameSpaceURI,
                              int isCData, unsigned int* pErrCode);
    /// Appends a copy of this element to the end of its parent.
    /// \param deep true: with all content; false: the element and its attributes only
    /// \param pErrCode out: 0 or 1
    /// \return the copy, or null.
    void* CloneNodeOnSameLevel(bool deep, unsigned int* pErrCode);
    /// Takes the node out of its tree.
    /// \return 0 or 1.
    unsigned int RemoveElementNode();
    /// Appends a deep copy of the given element, which then leaves its own place.
    /// \param pAppend the element to move
    /// \param pErrCode out: 0 or 1
    /// \return the copy now in the tree, or null.
    void* AppendChildNode(CZorvik_DomNode* pAppend, unsigned int* pErrCode);
    /// Puts a deep copy of the given element in the place of a child; the
    /// given element leaves its own place.
    /// \param pReplace the element to put in
    /// \param pChild the child to replace
    /// \param pErrCode out: 0 or 1
    /// \return the copy now in the child's place, or null.
    void* ReplaceChildNode(CZorvik_DomNode* pReplace, CZorvik_DomNode* pChild,
                           unsigned int* pErrCode);
    /// Puts a deep copy of the given element directly before a child.
    /// \param pInsert the element to copy; it stays where it was
    /// \param pChild the child to insert before
    /// \param pErrCode out: 0 or 1
    /// \return the copy now in the tree, or null.
    void* InsertBeforeNode(CZorvik_DomNode* pInsert, CZorvik_DomNode* pChild,
                           unsigned int* pErrCode);
    /// Takes that very node out of this node's children again; nothing else.
    /// \param pChildNode the engine node; null is ignored
    void RemoveChildNode(void* pChildNode);

    /// The text of the first text or CDATA child; empty when there is none.
    /// \param buffer where to write the text and a NUL; null asks for the length
    /// \param bufSize the buffer's size
    /// \param pErrCode out: 0, 1 or 3
    /// \return the text's length in bytes.
    unsigned long GetElementValueNode(char* buffer, unsigned long bufSize, unsigned int* pErrCode);
    /// All descendant text in document order.
    /// \param buffer where to write the text and a NUL; null asks for the length
    /// \param bufSize the buffer's size
    /// \param pErrCode out: 0, 1 or 3
    /// \return the text's length in bytes.
    unsigned long GetElementTextNode(char* buffer, unsigned long bufSize, unsigned int* pErrCode);
    /// Sets the node's text.
    /// \param pTextValue the text (UTF-8)
    /// \param isCData 0: the text replaces the whole content; otherwise it is
    ///        added as a CDATA section after the children
    /// \return 0 or 1.
    unsigned int SetElementValueNode(const char* pTextValue, int isCData);
    /// SetElementValueNode() with the replacing form.
    /// \param pTextValue the text (UTF-8)
    /// \param notUsed not used
    /// \return 0 or 1.
    unsigned int ReplaceText(const char* pTextValue, int notUsed);
    /// The attributes, then the namespace declarations.
    /// \param pAttributeList out: a new engine array of them
    /// \return 0 or 1.
    unsigned int GetAttributeNodes(void** pAttributeList);
    /// Sets an attribute; one of the same name gives way.
    /// \param pAttributeName its qualified name
    /// \param pAttributeValue its value
    /// \return 0 or 1.
    unsigned int SetAttributeForNode(const char* pAttributeName, const char* pAttributeValue);
    /// An attribute's value or a declaration's URI.
    /// \param buffer where to write the value and a NUL; null asks for the length
    /// \param bufSize the buffer's size
    /// \param pErrCode out: 0, 1, 2 (no node) or 3
    /// \return the value's length in bytes, also with code 3.
    unsigned long GetAttributeValueOnNode(char* buffer, unsigned long bufSize,
                                          unsigned int* pErrCode);
    /// Replaces an attribute's value or a declaration's URI in place.
    /// \param pAttributeValue the new value
    /// \return 0 or 1.
    unsigned int PutAttributeValueOnNode(const char* pAttributeValue);
    /// Removes the attribute of that qualified name; a missing one is no error.
    /// \param pAttributeName the name
    /// \return 0 or 1.
    unsigned int RemoveAttributeNode(const char* pAttributeName);

    /// XPath 1.0 with this node as context.
    /// \param pXPath the expression (UTF-8)
    /// \param pSearchedList out: a new engine array of the element and attribute
    ///        nodes selected, in document order
    /// \return 0 or 1.
    unsigned int SelectNodesByXpath(const char* pXPath, void** pSearchedList);

    zorvik::engine::Node* m_pXMLNode;  ///< one reference, owned; null until initialised
};

/// Functions on node wrappers.
namespace zorvik_domcomm {
/// A new wrapper that takes over a node's reference.
/// \param pNode the engine node
/// \return the wrapper (destroy it with delete), or null.
ZORVIK_EXPORT CZorvik_DomNode* CreateZorvikDomNode(void* pNode);
/// Whether a node is of a kind.
/// \param nodeType the kind number
/// \param pNode the engine node; a null node has kind 0
/// \return true when the node's kind number is nodeType.
ZORVIK_EXPORT bool IsNodeType(int nodeType, void* pNode);
}  // namespace zorvik_domcomm

/// Gives up one reference of a bare engine node.
/// \param pNode the engine node; null is ignored
ZORVIK_EXPORT void ReleaseXMLNode(void* pNode);

#endif
