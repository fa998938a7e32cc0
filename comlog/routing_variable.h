// The routing variable read once per log call: the routing, the plug-in's
// level question and its runtime-level callback all see the text the call
// began with, and the environment is searched once instead of three times.
#ifndef ZORVIK_COMLOG_ROUTING_VARIABLE_H
#define ZORVIK_COMLOG_ROUTING_VARIABLE_H

namespace comlog {

// Reads the variable and lends its value to routingValue() on this thread
// until destroyed; a log call made meanwhile on the thread reads its own.
class RoutingValueScope {
public:
    RoutingValueScope();
    ~RoutingValueScope();
    RoutingValueScope(const RoutingValueScope&) = delete;
    RoutingValueScope& operator=(const RoutingValueScope&) = delete;

    const char* value() const { return value_; }

private:
    const char* value_;
    const RoutingValueScope* outer_;
};

// The variable's value (null when unset): as the log call running on this
// thread read it, else as it stands now.
const char* routingValue();

}  // namespace comlog

#endif
