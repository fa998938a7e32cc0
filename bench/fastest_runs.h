// What the comparison programs share: their default options, and the fastest
// run of each benchmark over its repetitions (the one least disturbed by
// other load on the machine), from which they print their ratios.
#ifndef ZORVIK_BENCH_FASTEST_RUNS_H
#define ZORVIK_BENCH_FASTEST_RUNS_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace fastest_runs {

// The command line with each default in `defaults` ("--name=value") that it
// does not give itself; null-terminated, as benchmark::Initialize takes it.
inline std::vector<char*> withDefaults(int argc, char** argv,
                                       std::initializer_list<const char*> defaults) {
    std::vector<char*> args(argv, argv + argc);
    for (const char* option : defaults) {
        const size_t keyLength = static_cast<size_t>(std::strchr(option, '=') - option);
        bool given = false;
        for (int i = 1; i < argc; ++i)
            given = given || std::strncmp(argv[i], option, keyLength) == 0;
        if (!given) args.push_back(const_cast<char*>(option));
    }
    args.push_back(nullptr);
    return args;
}

// Initializes Google Benchmark with the command line and those defaults.
inline void initialize(int argc, char** argv, std::initializer_list<const char*> defaults) {
    static std::vector<char*> args;  // benchmark keeps pointers into them
    args = withDefaults(argc, argv, defaults);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
}

// A console report that keeps, by benchmark name, the fastest of its
// iteration runs in the chosen clock.
class Reporter : public benchmark::ConsoleReporter {
public:
    // Processor time does not charge a run for waiting for a busy core.
    enum class Clock { Real, Processor };
    explicit Reporter(Clock clock) noexcept : clock_(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            noteRun(run);
            const std::string name = run.benchmark_name();
            const double time =
                clock_ == Clock::Processor ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            const auto kept = fastest_.find(name);
            if (kept == fastest_.end())
                fastest_.emplace(name, time);
            else
                kept->second = std::min(kept->second, time);
        }
        ConsoleReporter::ReportRuns(runs);
    }

protected:
    // Each iteration run, as it is reported.
    virtual void noteRun(const Run&) {}

    // The fastest time by name, and one of them (0 for a name not run).
    const std::map<std::string, double>& fastest() const noexcept { return fastest_; }
    bool ran(const std::string& name) const { return fastest_.count(name) != 0; }
    double fastestOf(const std::string& name) const {
        const auto kept = fastest_.find(name);
        return kept != fastest_.end() ? kept->second : 0.0;
    }

private:
    Clock clock_;
    std::map<std::string, double> fastest_;
};

}  // namespace fastest_runs

#endif
