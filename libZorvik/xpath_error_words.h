// What an XPath error number means, in the words a log record gives it.
#ifndef ZORVIK_ADAPTER_XPATH_ERROR_WORDS_H
#define ZORVIK_ADAPTER_XPATH_ERROR_WORDS_H

#include <string>
#include <vector>

#include "engine/node.h"

namespace zorvik {
namespace adapter {

// For example "invalid expression", or "undefined namespace prefix svg"
// naming the first prefix of the expression that neither the bindings nor
// the declarations in scope at the context bind. Empty when memory runs out.
std::string describeXPathError(long code, const engine::Node& context,
                               const std::string& expression,
                               const std::vector<engine::NamespaceBinding>& bindings) noexcept;

}  // namespace adapter
}  // namespace zorvik

#endif
