// The value and attribute functions: pointer checks, then the member's
// result and code unchanged.
#include "common_api.h"
#include "zorvik/zorvik.hpp"
#include "zorvik/handle/handle_wrap.h"

using zorvik::handle::nodeOf;

namespace {

// Which argument name the log line of badGetter gives; the check itself is the same for both.
enum class Handle { Element, Attribute };

// True means the getter must return 0. As 0 alone does not tell a bad argument from other results,
// the code is set to kBadParameter wherever pErrCode allows it.
bool badGetter(Handle named, const void* handle, unsigned int* pErrCode) {
    if (handle != nullptr && pErrCode != nullptr) return false;
    if (named == Handle::Element) {
        ZV_LOG('e', 0, "Bad parameter. element[0x%p] pErrCode[0x%p]", handle,
               static_cast<void*>(pErrCode));
    } else {
        ZV_LOG('e', 0, "Bad parameter. attribute[0x%p] pErrCode[0x%p]", handle,
               static_cast<void*>(pErrCode));
    }
    if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
    return true;
}

// Shared by the two setters, which have no pErrCode: they return kBadParameter themselves when
// this is true. An empty text passes, since only null is refused.
bool badElementText(const void* element, const char* textValue) {
    if (element != nullptr && textValue != nullptr) return false;
    ZV_LOG('e', 0, "Bad parameter. element[0x%p] textValue[0x%p]", element,
           static_cast<const void*>(textValue));
    return true;
}

}  // namespace

unsigned int SetElementValue(void* element, const char* textValue, int isCData) {
    if (badElementText(element, textValue)) return zorvik::kBadParameter;
    return nodeOf(element)->SetElementValueNode(textValue, isCData);
}

unsigned int ReplaceElementValue(void* element, const char* textValue, int notUsed) {
    if (badElementText(element, textValue)) return zorvik::kBadParameter;
    // Despite its name, notUsed is handed on to ReplaceText.
    return nodeOf(element)->ReplaceText(textValue, notUsed);
}

unsigned long GetElementValue(const void* element, char* buffer, unsigned long bufSize,
                              unsigned int* pErrCode) {
    if (badGetter(Handle::Element, element, pErrCode)) return 0;
    // The return value and *pErrCode both come from the member; buffer and bufSize are not checked
    // here.
    return nodeOf(element)->GetElementValueNode(buffer, bufSize, pErrCode);
}

unsigned long GetElementText(const void* element, char* buffer, unsigned long bufSize,
                             unsigned int* pErrCode) {
    if (badGetter(Handle::Element, element, pErrCode)) return 0;
    return nodeOf(element)->GetElementTextNode(buffer, bufSize, pErrCode);
}

unsigned long GetAttributeName(const void* attribute, char* buffer, unsigned long bufSize,
                               unsigned int* pErrCode) {
    if (badGetter(Handle::Attribute, attribute, pErrCode)) return 0;
    // Attribute and element handles are the same wrapper class, so the element function can read
    // the name. Checking first makes a bad call log "attribute"; the second check inside
    // GetElementName then passes.
    return GetElementName(attribute, buffer, bufSize, pErrCode);
}

unsigned long GetAttributeValue(const void* attribute, char* buffer, unsigned long bufSize,
                                unsigned int* pErrCode) {
    if (badGetter(Handle::Attribute, attribute, pErrCode)) return 0;
    // Unlike the name, the value has a member of its own for attributes.
    return nodeOf(attribute)->GetAttributeValueOnNode(buffer, bufSize, pErrCode);
}

unsigned int PutAttributeValue(void* attribute, const char* pAttributeValue) {
    // Written out because badGetter expects a pErrCode and badElementText would log other argument
    // names.
    if (attribute == nullptr || pAttributeValue == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. attribute[0x%p] pAttributeValue[0x%p]", attribute,
               static_cast<const void*>(pAttributeValue));
        return zorvik::kBadParameter;
    }
    // Works on the attribute's own handle; SetAttribute starts from the element and a name
    // instead.
    return nodeOf(attribute)->PutAttributeValueOnNode(pAttributeValue);
}

unsigned int RemoveAttribute(void* element, const char* pAttributeName) {
    if (element == nullptr || pAttributeName == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. element[0x%p] pAttributeName[0x%p]", element,
               static_cast<const void*>(pAttributeName));
        return zorvik::kBadParameter;
    }
    // The member's code is returned unchanged, so what a name with no matching attribute gives is
    // decided there.
    return nodeOf(element)->RemoveAttributeNode(pAttributeName);
}

unsigned int SetAttribute(void* element, const char* pAttributeName, const char* pAttributeValue) {
    // All three pointers are required: a null value is refused, not taken as a request to remove
    // the attribute, while an empty string gets through to the member.
    if (element == nullptr || pAttributeName == nullptr || pAttributeValue == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. element[0x%p] pAttributeName[0x%p] pAttributeValue[0x%p]",
               element, static_cast<const void*>(pAttributeName),
               static_cast<const void*>(pAttributeValue));
        return zorvik::kBadParameter;
    }
    return nodeOf(element)->SetAttributeForNode(pAttributeName, pAttributeValue);
}
