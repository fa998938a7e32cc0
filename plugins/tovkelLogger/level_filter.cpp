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

int thresholdRank(const tagAPPLOGGER_INFO_t& record) {
    if (record.pfnGetRuntimeLogLevel != nullptr) {
        char runtime[64] = {};
        if (record.pfnGetRuntimeLogLevel(runtime, sizeof runtime)) {
            const int rank = rankOf(runtime[0]);
            if (rank != kUnknown) return rank;
        }
    }
    const int configured = rankOf(record.level[0]);
    return configured != kUnknown ? configured : 0;
}

}  // namespace

bool levelPasses(char level, const tagAPPLOGGER_INFO_t& record) {
    int rank = rankOf(level);
    // A level this plug-in does not know is written only when everything is.
    if (rank == kUnknown) rank = kMostVerbose;
    return rank <= thresholdRank(record);
}

}  // namespace tovkel
