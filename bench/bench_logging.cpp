// The cost of one log call: dropped because no plug-in lies beside the
// module, filtered out by the companion plug-in's level (told by the variable,
// or by the settings), and delivered to it and appended; and of reading a
// settings file that has not changed.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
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

// The floor under every log call: one file status, which each call needs to
// see a change of the settings file (here of the missing one beside this
// program, the file the log calls below look for).
void BM_ReferenceOneFileStatus(benchmark::State& state) {
    std::string settings = "/proc/self/exe";
    char executable[4096];
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length > 0) {
        settings.assign(executable, static_cast<size_t>(length));
        settings = settings.substr(0, settings.rfind('/') + 1) + "plinth.plist";
    }
    struct stat info;
    for (auto _ : state) benchmark::DoNotOptimize(stat(settings.c_str(), &info));
}
BENCHMARK(BM_ReferenceOneFileStatus);

// The plug-in receives the record and drops it: 'd' is above the level "e" in force.
void BM_LoggingFilteredByLevel(benchmark::State& state) {
    const std::string dir = makeTempDir();
    const std::string log = dir + "/filtered.log";
    setenv(kVariable, ("e," + log).c_str(), 1);
    for (auto _ : state) {
        logging(__FILE__, __LINE__, 'd', 0, "SelectNodes() found nothing. count[%d]", 0);
    }
    unsetenv(kVariable);
    struct stat info;
    if (stat(log.c_str(), &info) == 0) state.SkipWithError("a filtered record was written");
    rmdir(dir.c_str());
}
BENCHMARK(BM_LoggingFilteredByLevel);

// Without the variable the plug-in cannot tell from the runtime level alone:
// the call reads the settings (here the defaults, level "e") before the
// plug-in drops the record.
void BM_LoggingFilteredByConfiguredLevel(benchmark::State& state) {
    const std::string dir = makeTempDir();
    const char* dataHome = getenv("XDG_DATA_HOME");
    const std::string savedDataHome = dataHome != nullptr ? dataHome : "";
    setenv("XDG_DATA_HOME", dir.c_str(), 1);  // the default log directory goes there
    unsetenv(kVariable);
    for (auto _ : state) {
        logging(__FILE__, __LINE__, 'd', 0, "SelectNodes() found nothing. count[%d]", 0);
    }
    const std::string defaultDirectory = dir + "/Tarsel";
    struct stat info;
    if (stat((defaultDirectory + "/tarsel_qv_fleetkit_comlib.log").c_str(), &info) == 0) {
        state.SkipWithError("a filtered record was written");
    }
    if (dataHome != nullptr) {
        setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    rmdir(defaultDirectory.c_str());
    rmdir(dir.c_str());
}
BENCHMARK(BM_LoggingFilteredByConfiguredLevel);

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

// An unchanged settings file costs one file status, not a read and a parse.
void BM_SettingsFileUnchanged(benchmark::State& state) {
    const std::string dir = makeTempDir();
    const std::string settings = dir + "/plinth.plist";
    {
        std::ofstream out(settings);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>logging</key><dict><key>level</key><string>d</string>"
               "<key>AppId</key><string>com.example.bench</string>"
               "<key>path</key><string>/tmp/bench-settings.log</string>"
               "<key>maxsize</key><string>1048576</string>"
               "<key>rotation</key><string>3</string></dict></dict></plist>\n";
    }
    // A file changed within the last two seconds is read at every call.
    sleep(3);
    tagAPPLOGGER_INFO_t record = {};
    for (auto _ : state) {
        std::memset(&record, 0, sizeof record);
        benchmark::DoNotOptimize(readLogInfoWithFile(settings.c_str(), &record));
    }
    if (record.rotation != 3) state.SkipWithError("the settings file was not applied");
    unlink(settings.c_str());
    rmdir(dir.c_str());
}
BENCHMARK(BM_SettingsFileUnchanged);

}  // namespace

BENCHMARK_MAIN();
