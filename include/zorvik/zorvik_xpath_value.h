/**
 * @file zorvik_xpath_value.h
 * @brief An extension of the handle API: XPath 1.0 expressions of any type.
 *
 * The handle API selects elements and attributes only. This extension
 * evaluates any XPath 1.0 expression, such as `count(//item)` or
 * `string(/cmd/@id)`, to its value. Its names start with `zorvikx_` and
 * `ZORVIKX_`, apart from the interface's own. Codes and the size protocol are
 * those of the handle API (zorvik.h).
 */
#ifndef ZORVIK_ZORVIK_XPATH_VALUE_H
#define ZORVIK_ZORVIK_XPATH_VALUE_H

#include "zorvik/export.h"

ZORVIK_C_BEGIN

/** @name Kinds of an XPath result
 * @{ */
#define ZORVIKX_NODESET 1 /**< a node-set (select it with SelectNodes) */
#define ZORVIKX_BOOLEAN 2 /**< true or false */
#define ZORVIKX_NUMBER 3  /**< an IEEE 754 double */
#define ZORVIKX_STRING 4  /**< a string */
/** @} */

/**
 * @brief Evaluates an XPath 1.0 expression to its value, as text.
 *
 * The context node is @p element when it is given, else the document node of
 * @p document. Prefixes resolve as for SelectNodes: through the property
 * "SelectionNamespaces" of the document (SetDocumentProperty), then through
 * the declarations in scope at the context node. The same named lock as
 * SelectNodes is taken.
 *
 * The value is written as XPath's `string()` gives it: a number in XPath's
 * number form (`2`, `0.5`, `NaN`, `Infinity`), a boolean as `true` or
 * `false`, a node-set as the string-value of its first node in document
 * order (empty when it is empty).
 *
 * Size protocol: with a null @p pszValue, nothing is written and
 * *@p pValueLength receives the length of the value, without the NUL; with a
 * buffer, @p valueBufSize must hold the length + 1 bytes, or the buffer is
 * left untouched and the code is 3. The expression is evaluated again by each
 * call.
 *
 * @param document      the document (CreateDocBy...), or null when @p element is given
 * @param element       the context element, or null for the document node; when both
 *                      are given, the element must be in that document's tree
 * @param pXPath        the expression, UTF-8, NUL-terminated
 * @param pResultKind   receives ZORVIKX_NODESET, ZORVIKX_BOOLEAN, ZORVIKX_NUMBER or
 *                      ZORVIKX_STRING
 * @param pszValue      receives the value and a NUL, or null to ask for the length
 * @param valueBufSize  the size of @p pszValue in bytes
 * @param pValueLength  receives the length of the value in bytes, without the NUL
 * @return 0 success; 1 the expression is malformed, names an unbound prefix or an
 *         unknown function, or the evaluation failed (a log record gives libxml2's
 *         error code and its meaning); 2 a null @p pXPath, @p pResultKind or
 *         @p pValueLength, neither @p document nor @p element, or an element of
 *         another document; 3 the buffer is too small.
 *         Nothing is allocated for the caller.
 */
ZORVIK_EXPORT unsigned int zorvikx_EvaluateXPath(void* document, void* element, const char* pXPath,
                                                 unsigned int* pResultKind, char* pszValue,
                                                 unsigned long valueBufSize,
                                                 unsigned long* pValueLength);

ZORVIK_C_END

#endif
