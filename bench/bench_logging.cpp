// The cost of one log call: dropped because no plug-in lies beside the
// module (the route runs in full, then the load attempt fails under the
// named lock), and delivered to the companion plug-in, which appends it.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "zorvik/comlog.hpp"

namespace {

using LoggingFn = void (*)(const char*, unsigned int, char, unsigned int, const char*, ...);

const char kVariable[] = "TARSEL_QV_FLEETKIT_COMLIB_LOGGING";

std::string makeTempDir() {
    std::string templ = "/tmp/zorvik-bench-logging-XXXXXX";
    return mkdtemp(&templ[0]) != nullptr ? templ : std::string();
}

std::string linkedModulePath() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&output_logging), &info) == 0) return std::string();
    return info.dli_fname;
}

bool copyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in && out;
}

void BM_LoggingDropped(benchmark::State& state) {
    const std::string dir = makeTempDir();
    const std::string module = dir + "/libzorvik.so";
    const std::string log = dir + "/dropped.log";
    if (dir.empty() || !copyFile(linkedModulePath(), module)) {
        state.SkipWithError("cannot copy the module");
        return;
    }
    // DEEPBIND: the copy must call its own functions, not those of the module
    // this program is linked with (which has the plug-in beside it).
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    const auto logging =
        handle ? reinterpret_cast<LoggingFn>(dlsym(handle, "_Z7loggingPKcjcjS0_z")) : nullptr;
    if (logging == nullptr) {
        state.SkipWithError("cannot load the copied module");
        return;
    }
    setenv(kVariable, ("e," + log).c_str(), 1);
    for (auto _ : state) {
        logging(__FILE__, __LINE__, 'e', 1, "LoadXMLData() failed. size[%d]", 42);
    }
    unsetenv(kVariable);
    struct stat info;
    if (stat(log.c_str(), &info) == 0) state.SkipWithError("a dropped call was delivered");
    unlink(module.c_str());
    rmdir(dir.c_str());
}
BENCHMARK(BM_LoggingDropped);

void BM_LoggingDelivered(benchmark::State& state) {
    const std::string dir = makeTempDir();
    const std::string log = dir + "/delivered.log";
    setenv(kVariable, ("e," + log).c_str(), 1);
    for (auto _ : state) {
        logging(__FILE__, __LINE__, 'e', 1, "LoadXMLData() failed. size[%d]", 42);
    }
    unsetenv(kVariable);
    struct stat info;
    if (stat(log.c_str(), &info) != 0) state.SkipWithError("nothing was delivered");
    for (const char* suffix : {"", ".1", ".2"}) unlink((log + suffix).c_str());
    rmdir(dir.c_str());
}
BENCHMARK(BM_LoggingDelivered);

}  // namespace

BENCHMARK_MAIN();
