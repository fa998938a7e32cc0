// What the routing asks of the plug-in delivery before it does its own work.
#ifndef ZORVIK_COMLOG_PLUGIN_DELIVERY_H
#define ZORVIK_COMLOG_PLUGIN_DELIVERY_H

namespace comlog {

// False when no plug-in is loaded and nothing stands where it would be
// found: a record routed now would be dropped by the delivery.
bool pluginMayReceive();

// True when the loaded plug-in says it drops every record of this level
// whatever the settings record holds: the routing need not build one.
bool pluginDropsLevel(char level);

}  // namespace comlog

#endif
