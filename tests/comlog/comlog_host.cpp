// A host program for the log facility's tests. The tests copy it into a
// private directory under the host name they need (the settings file is
// looked for beside it) and run a small script:
//
//   comlog_host [--cd <dir>] <module> log <level> <code> <message>   one log call
//                        copy <from> <to>               install a file mid-process
//                        threads <n> <count>            n threads, count 'e' calls each
//                        cd <dir>                       change the working directory
//                        setenv <name> <value>          change the environment mid-process
//                        hold <lock> <marker>           take the named lock, make marker, wait
//
// --cd changes the working directory before the module is loaded, so that
// the module can be loaded by a relative path.
// The module (libzorvik.so, or a copy of it) is loaded with dlopen, so that a
// copy in a private directory finds the plug-in beside itself.
#include <dlfcn.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The leak checker cannot stop the threads of a set-user-ID process (nor read
// its options from the environment there): it stays off in such a host.
extern "C" __attribute__((used, visibility("default"))) int __lsan_is_turned_off() {
    return getauxval(AT_SECURE) != 0;
}

namespace {

using LoggingFn = void (*)(const char*, unsigned int, char, unsigned int, const char*, ...);
using MutexNameFn = char* (*)(const char*, char*, size_t);
using LockFn = int (*)(const char*, void**, unsigned int);

// Takes the named lock as the log delivery does and keeps it until killed.
int holdLock(void* module, const char* name, const char* marker) {
    // plinth::create_standard_mutex_name(const char*, char*, size_t), plinth::multi_thread_lock
    const char* mutexNameSymbol = sizeof(size_t) == 8
                                      ? "_ZN6plinth26create_standard_mutex_nameEPKcPcm"
                                      : "_ZN6plinth26create_standard_mutex_nameEPKcPcj";
    const auto mutexName = reinterpret_cast<MutexNameFn>(dlsym(module, mutexNameSymbol));
    const auto lock =
        reinterpret_cast<LockFn>(dlsym(module, "_ZN6plinth17multi_thread_lockEPKcPPvj"));
    if (mutexName == nullptr || lock == nullptr) return 4;
    char path[1024] = {};
    void* handle = nullptr;
    if (lock(mutexName(name, path, sizeof path), &handle, 3000) != 0) return 7;
    const std::string partial = std::string(marker) + ".partial";
    std::ofstream(partial) << path;
    if (std::rename(partial.c_str(), marker) != 0) return 5;  // the marker appears whole
    for (;;) pause();
}

bool copyFile(const char* from, const char* to) {
    std::ifstream in(from, std::ios::binary);
    const std::string partial = std::string(to) + ".partial";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.close();
    return in && out && std::rename(partial.c_str(), to) == 0;
}

void logFromThreads(LoggingFn logging, int threads, int count) {
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // All threads make their first call together, while nothing is loaded.
            ++ready;
            while (ready.load() < threads) std::this_thread::yield();
            for (int i = 0; i < count; ++i) {
                logging(__FILE__, __LINE__, 'e', 0, "thread %d record %d", t, i);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--cd") {
        if (chdir(argv[2]) != 0) return 6;
        argv += 2;
        argc -= 2;
    }
    if (argc < 2) return 2;
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    // void logging(const char*, unsigned int, char, unsigned int, const char*, ...)
    const auto logging = reinterpret_cast<LoggingFn>(dlsym(module, "_Z7loggingPKcjcjS0_z"));
    if (logging == nullptr) return 4;
    for (int i = 2; i < argc;) {
        const std::string command = argv[i];
        if (command == "log" && i + 3 < argc) {
            logging(__FILE__, __LINE__, argv[i + 1][0],
                    static_cast<unsigned int>(std::strtoul(argv[i + 2], nullptr, 10)), "%s",
                    argv[i + 3]);
            i += 4;
        } else if (command == "copy" && i + 2 < argc) {
            if (!copyFile(argv[i + 1], argv[i + 2])) return 5;
            i += 3;
        } else if (command == "hold" && i + 2 < argc) {
            return holdLock(module, argv[i + 1], argv[i + 2]);
        } else if (command == "cd" && i + 1 < argc) {
            if (chdir(argv[i + 1]) != 0) return 6;
            i += 2;
        } else if (command == "setenv" && i + 2 < argc) {
            if (setenv(argv[i + 1], argv[i + 2], 1) != 0) return 7;
            i += 3;
        } else if (command == "threads" && i + 2 < argc) {
            logFromThreads(logging, std::atoi(argv[i + 1]), std::atoi(argv[i + 2]));
            i += 3;
        } else {
            return 2;
        }
    }
    return 0;
}
