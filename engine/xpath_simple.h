// The one-step expressions that traversals ask after every edit ("..", ".",
// "*", "@*", a child element's name, "@" and an attribute's name), answered
// on the tree itself so that no XPath view has to be built for them.
#ifndef ZORVIK_ENGINE_XPATH_SIMPLE_H
#define ZORVIK_ENGINE_XPATH_SIMPLE_H

#include <string_view>
#include <vector>

#include "engine/node.h"

namespace zorvik {
namespace engine {

// False when the expression is none of these; throws std::bad_alloc.
bool answerSimpleStep(Node& context, std::string_view expression, std::vector<Ref<Node>>& nodes);

}  // namespace engine
}  // namespace zorvik

#endif
