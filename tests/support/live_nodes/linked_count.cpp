// The count of an engine linked into the test program.
#include "live_node_count.h"
#include "engine/node.h"

namespace livenodes {

long liveNodes() { return zorvik::engine::liveNodeCount(); }

}  // namespace livenodes
