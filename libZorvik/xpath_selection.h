// XPath selection for both adapter classes, under the named lock
// "SelectNodesByXpath" until the first evaluation of the process has
// completed under it.
#ifndef ZORVIK_ADAPTER_XPATH_SELECTION_H
#define ZORVIK_ADAPTER_XPATH_SELECTION_H

#include "engine/node.h"
#include "engine/xpath.h"

namespace zorvik {
namespace adapter {

enum class XPathContext { Document, Node };

// Evaluates an expression of any type, under the lock, with the caller's
// prefix bindings of the context's document; 0, or 1 after the failure is
// logged with its code and what the code means.
unsigned int evaluateXpathValue(engine::Node& context, XPathContext kind, const char* pXPath,
                                engine::XPathValue& value);

// The shared steps after the argument checks: conversion, lock, evaluation,
// the element and attribute nodes into a new array stored through
// pSearchedList. 0, or 1 after the failure is logged.
unsigned int selectNodesByXpath(engine::Node& context, XPathContext kind, const char* pXPath,
                                void** pSearchedList);

}  // namespace adapter
}  // namespace zorvik

#endif
