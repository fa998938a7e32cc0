/*
 * Chains the scopes of one thread through a thread-local pointer to the innermost. Each scope
 * restores the one it found, so scopes must end in reverse order of their creation.
 */
#include "comlog/routing_variable.h"

#include "comlog/comlog_names.h"
#include "plinth/os_depend.h"

namespace comlog {
namespace {

thread_local const RoutingValueScope* t_current = nullptr;

}  // namespace

RoutingValueScope::RoutingValueScope()
    : value_(plinth::os::environmentValue(kRoutingVariable)), outer_(t_current) {
    t_current = this;
}

RoutingValueScope::~RoutingValueScope() { t_current = outer_; }

const char* routingValue() {
    const RoutingValueScope* current = t_current;
    return current != nullptr ? current->value() : plinth::os::environmentValue(kRoutingVariable);
}

}  // namespace comlog
