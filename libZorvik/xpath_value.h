// XPath expressions of any type evaluated to text, for the handle layer's
// extension: no engine type crosses this header.
#ifndef ZORVIK_ADAPTER_XPATH_VALUE_H
#define ZORVIK_ADAPTER_XPATH_VALUE_H

#include <string>

#include "zorvik/zorvik_domDoc.hpp"
#include "zorvik/zorvik_domNode.hpp"

namespace zorvik {
namespace adapter {

struct XPathText {
    unsigned int kind = 1;  // ZORVIKX_NODESET .. ZORVIKX_STRING
    std::string text;       // XPath's string() of the value
};

// At the element when one is given, else at the document node. 0; 1 after
// the failure is logged; 2 for an element outside the given document.
unsigned int evaluateXPathText(CZorvik_DomDoc* document, CZorvik_DomNode* element,
                               const char* pXPath, XPathText& out);

}  // namespace adapter
}  // namespace zorvik

#endif
