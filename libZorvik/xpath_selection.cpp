/*
 * Runs XPath expressions against a node and gives back either the engine's value or an array of
 * the selected elements and attributes. The array path is built on the value path: the text is
 * converted, evaluated through the lock loop with the prefixes bound on the node's document, and a
 * failed evaluation is logged in words. Threads share one process-wide flag; once an evaluation
 * made while holding the lock sets it, later calls go straight to the engine.
 */
#include "libZorvik/xpath_selection.h"

#include <atomic>
#include <cstring>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "common_api.h"
#include "zorvik/plinth.hpp"
#include "zorvik/zorvik_domDoc.hpp"
#include "zorvik/zorvik_domNode.hpp"
#include "libZorvik/zorvik_Util.h"
#include "engine/node_array.h"
#include "engine/xpath.h"
#include "libZorvik/xpath_error_words.h"
#include "plinth/named_lock.h"

using zorvik::engine::Kind;
using zorvik::engine::Node;
using zorvik::engine::NodeArray;
using zorvik::engine::Ref;

namespace zorvik {
namespace adapter {
namespace {

// False until an evaluation under the lock has completed; then true for the
// rest of the process, and evaluations take no lock.
std::atomic<bool> lockNoLongerNeeded{false};

constexpr char kLockName[] = "SelectNodesByXpath";
constexpr size_t kLockPathSize = 1024;
constexpr unsigned int kLockTimeoutMs = 3000;
constexpr unsigned int kLockAttempts = 20;

// `error` is read only when `ok` is false, and `value` is handed on only when it is true.
struct Evaluation {
    bool ok = false;
    long error = 0;
    engine::XPathValue value;
};

// The prefixes the caller bound for the context's document, if it is in one.
const std::vector<engine::NamespaceBinding>& bindingsFor(const Node& context) {
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<engine::NamespaceBinding> kNone;
    // Climbs to the topmost ancestor; a tree that hangs in no document ends at a node whose
    // asDocument() is null and gets the empty list.
    const Node* top = &context;
    while (top->parent() != nullptr) top = top->parent();
    const engine::Document* document = top->asDocument();
    return document != nullptr ? document->selectionNamespaces() : kNone;
}

void evaluate(Node& context, const std::string& expression, Evaluation& result) {
    result.ok = engine::evaluateXPath(context, expression, bindingsFor(context), result.value,
                                      result.error);
}

// Evaluated says only that the engine ran: a rejected expression also ends so, with `ok` false in
// the result. Failed means the lock was not obtained.
enum class LockOutcome { Evaluated, Failed };

// Runs the evaluation under the named lock, retrying timed-out attempts.
LockOutcome evaluateUnderLock(Node& context, const std::string& expression, Evaluation& result) {
    unsigned int tryCount = 0;
    for (;;) {
        // Read again on each round, so a thread whose attempt timed out stops queueing once
        // another thread has finished its evaluation.
        if (lockNoLongerNeeded.load()) {
            evaluate(context, expression, result);
            return LockOutcome::Evaluated;
        }
        char lockPath[kLockPathSize];
        std::memset(lockPath, 0, sizeof lockPath);
        void* handle = nullptr;
        long brokenHolder = 0;
        const plinth::LockResult locked = plinth::detail::lockNamed(
            plinth::create_standard_mutex_name(kLockName, lockPath, sizeof lockPath), &handle,
            kLockTimeoutMs, &brokenHolder);
        if (brokenHolder != 0) {
            ZV_LOG('d', 0, "stale lock broken. lockPath[%s] holder[%ld]", lockPath, brokenHolder);
        }
        if (locked == plinth::LockResult::kHeld) {
            evaluate(context, expression, result);
            // Set while the lock is still held, and also when the expression itself failed, since
            // `ok` is not looked at here. Threads already waiting in lockNamed still evaluate
            // under the lock.
            lockNoLongerNeeded.store(true);
            plinth::multi_thread_unlock(handle);
            return LockOutcome::Evaluated;
        }
        if (locked == plinth::LockResult::kTimedOut) {
            ++tryCount;
            ZV_LOG('d', 1, "lock retry. tryCount[%u]", tryCount);
            // The twentieth timeout gives up, so a caller can wait about 20 x 3000 ms, or 60
            // seconds, before it gets Failed.
            if (tryCount >= kLockAttempts) {
                ZV_LOG('e', 1, "lock failed by time out.");
                return LockOutcome::Failed;
            }
            continue;
        }
        // Results other than held or timed out are not retried.
        ZV_LOG('e', static_cast<unsigned int>(locked), "lock failed.");
        return LockOutcome::Failed;
    }
}

}  // namespace

unsigned int evaluateXpathValue(Node& context, XPathContext kind, const char* pXPath,
                                engine::XPathValue& value) {
    // An expression that is not UTF-8 is never evaluated (nor locked for).
    const std::optional<std::string> expression = Zorvik_Util::cstrtostring(pXPath);
    if (!expression) {
        ZV_LOG('e', 0, "Convert C String to NSString failed.");
        return zorvik::kFailed;
    }
    Evaluation result;
    if (evaluateUnderLock(context, *expression, result) != LockOutcome::Evaluated)
        return zorvik::kFailed;
    if (!result.ok) {
        // Given the same bindings as the evaluation, so a prefix named as undefined is judged by
        // what the engine was given.
        const std::string words =
            describeXPathError(result.error, context, *expression, bindingsFor(context));
        if (kind == XPathContext::Document) {
            ZV_LOG('e', 0, "[NSXMLDocument nodesForXPath: error:] is failed with code[%ld] (%s).",
                   result.error, words.c_str());
        } else {
            ZV_LOG('e', 0, "[NSXMLNode nodesForXPath: error:] failed with code[%ld] (%s)",
                   result.error, words.c_str());
        }
        return zorvik::kFailed;
    }
    // Reached only on success; on the failure returns above, the caller's `value` stays as it was.
    value = std::move(result.value);
    return zorvik::kOk;
}

unsigned int selectNodesByXpath(Node& context, XPathContext kind, const char* pXPath,
                                void** pSearchedList) {
    engine::XPathValue value;
    const unsigned int evaluated = evaluateXpathValue(context, kind, pXPath, value);
    if (evaluated != zorvik::kOk) return evaluated;
    Ref<NodeArray> list = NodeArray::make();
    // A null array from make() counts as incomplete, so it shares the failure exit with an append
    // that fails.
    bool complete = static_cast<bool>(list);
    // An expression of another type than a node-set selects nothing.
    for (const Ref<Node>& node : value.nodes) {
        if (!complete) break;
        // Other kinds, such as text nodes, are skipped without an error: an expression that
        // matches only text yields an empty array and kOk.
        if (node->kind() == Kind::Element || node->kind() == Kind::Attribute)
            complete = list->append(node.get());
    }
    if (!complete) {
        ZV_LOG('e', 0, "create instance failed.");
        return zorvik::kFailed;
    }
    *pSearchedList = list.leak();
    // The caller now owns the leaked reference to the array. On the earlier failure returns,
    // `pSearchedList` is not written.
    return zorvik::kOk;
}

}  // namespace adapter
}  // namespace zorvik
