// Applying the settings file to a settings record, for the routing.
#ifndef ZORVIK_COMLOG_SETTINGS_READER_H
#define ZORVIK_COMLOG_SETTINGS_READER_H

#include "zorvik/applogger_info.h"

namespace comlog {

// readLogInfoWithFile for a path already known to be valid UTF-8.
bool applySettingsFile(const char* path, tagAPPLOGGER_INFO_t& record);

}  // namespace comlog

#endif
