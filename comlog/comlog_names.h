// The fixed names of the log facility.
#ifndef ZORVIK_COMLOG_NAMES_H
#define ZORVIK_COMLOG_NAMES_H

namespace comlog {

// The traverser benchmark sets this variable by its literal name, so a new name here must be
// repeated there.
constexpr char kRoutingVariable[] = "TARSEL_QV_FLEETKIT_COMLIB_LOGGING";
constexpr char kRoutingSeparator = ',';
constexpr char kDefaultLogFileName[] = "tarsel_qv_fleetkit_comlib.log";
// Looked up beside the host's executable; without a usable path to it, route() drops the message.
constexpr char kSettingsFileName[] = "plinth.plist";
constexpr char kPluginFileName[] = "tovkelLogger.plugin";
constexpr char kPluginEntryName[] = "alWrite";
constexpr char kPluginLevelEntryName[] = "alDropsLevel";
constexpr char kLoadLockName[] = "comlog";
constexpr unsigned int kLoadLockTimeoutMs = 3000;
constexpr char kComponentName[] = "comlib";

}  // namespace comlog

#endif
