/*
 * Turns level letters, in either case, into ranks and compares a record's rank with a threshold.
 * The runtime callback is asked first, and the configured level counts only when that gives no
 * known letter. Both public checks rank records alike, so they agree as long as the callback's
 * answer stays the same.
 */
#include "level_filter.h"

#include <cctype>

namespace tovkel {
namespace {

// e (failures) < i (notes) < d (diagnostics, the most verbose).
constexpr int kUnknown = -1;
constexpr int kMostVerbose = 2;

int rankOf(char level) {
    switch (std::tolower(static_cast<unsigned char>(level))) {
    case 'e': return 0;
    case 'i': return 1;
    case 'd': return 2;
    default: return kUnknown;
    }
}

// A level this plug-in does not know is written only when everything is.
int recordRank(char level) {
    const int rank = rankOf(level);
    return rank != kUnknown ? rank : kMostVerbose;
}

int runtimeRank(RuntimeLevelFn runtimeLevel) {
    if (runtimeLevel == nullptr) return kUnknown;
    char runtime[64] = {};
    // Only the first character counts.
    return runtimeLevel(runtime, sizeof runtime) ? rankOf(runtime[0]) : kUnknown;
}

int thresholdRank(const tagAPPLOGGER_INFO_t& record) {
    const int runtime = runtimeRank(record.pfnGetRuntimeLogLevel);
    if (runtime != kUnknown) return runtime;
    const int configured = rankOf(record.level[0]);
    return configured != kUnknown ? configured : 0;
}

}  // namespace

bool levelPasses(char level, const tagAPPLOGGER_INFO_t& record) {
    return recordRank(level) <= thresholdRank(record);
}

bool runtimeLevelFails(char level, RuntimeLevelFn runtimeLevel) {
    const int runtime = runtimeRank(runtimeLevel);
    // With no known runtime level nothing fails here, because the configured level still has to
    // decide.
    return runtime != kUnknown && recordRank(level) > runtime;
}

}  // namespace tovkel
