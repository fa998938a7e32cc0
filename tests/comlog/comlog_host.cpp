// A host program for the log facility's tests. The tests copy it into a
// private directory under the host name they need (the settings file is
// looked for beside it) and run a small script:
//
//   comlog_host <module> log <level> <code> <message>   one log call
//                        copy <from> <to>               install a file mid-process
//                        threads <n> <count>            n threads, count 'e' calls each
//
// The module (libzorvik.so, or a copy of it) is loaded with dlopen, so that a
// copy in a private directory finds the plug-in beside itself.
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using LoggingFn = void (*)(const char*, unsigned int, char, unsigned int, const char*, ...);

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
        } else if (command == "threads" && i + 2 < argc) {
            logFromThreads(logging, std::atoi(argv[i + 1]), std::atoi(argv[i + 2]));
            i += 3;
        } else {
            return 2;
        }
    }
    return 0;
}
