// Reading a node's name or value through one of the handle API's text getters.
#ifndef ZV_TRAVERSER_NODE_TEXT_H
#define ZV_TRAVERSER_NODE_TEXT_H

#include <string>

#include "zorvik/zv_traverser.hpp"

// Fills *pText with what fetch gives for the node: 0, 100 when the handle
// API fails (it has logged), 103 when memory runs short. *pText is left as it
// was on failure.
unsigned int retrieveNodeKeyValue(ZvTextFetch fetch, const void* pNode, std::string* pText);

#endif
