// Which records the plug-in writes: each level has a rank, and a record is
// written when its rank is not above the rank of the level in force.
#ifndef TOVKEL_LEVEL_FILTER_H
#define TOVKEL_LEVEL_FILTER_H

#include "zorvik/applogger_info.h"

namespace tovkel {

using RuntimeLevelFn = bool (*)(char* out, size_t outSize);

// True when a record of this level passes the level in force for the record:
// the runtime level from the record's callback when it names a known level,
// else the configured `level`, else "e".
bool levelPasses(char level, const tagAPPLOGGER_INFO_t& record);

// True when the runtime level alone already fails a record of this level,
// so that no configured level could let it pass.
bool runtimeLevelFails(char level, RuntimeLevelFn runtimeLevel);

}  // namespace tovkel

#endif
