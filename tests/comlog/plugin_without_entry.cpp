// A plug-in that loads but has no "alWrite": logging must stay silent for
// the rest of the process once it was loaded.
#include "zorvik/export.h"

extern "C" ZORVIK_EXPORT int tovkelLoggerVersion() { return 1; }
