// The C++ interface (zorvik/document.hpp) beside the handle calls it makes,
// on the same 1 MB document in the same run:
//   ItemIds:        every //item/@id read into a std::string: Document::select
//                   and Element::value() against SelectNodes (both calls),
//                   GetAttributeValue (both calls) and DeleteNode per handle.
//   ItemAttribute:  every //item, then its attribute "id": Element::attribute()
//                   against SelectNodes, GetAttributes and GetAttributeName
//                   until the name matches, then GetAttributeValue.
// Each side runs alone (_cpp, _handles), and both in turn within each
// iteration of _pair, the order swapped every time. Each timed region ends
// with a 4 KiB malloc and free, so that both sides pay for the frees they
// caused before the clock stops.
// Prints, after the usual table, each interface/handle pair with its ratio
// from the fastest runs alone and, more robust on a loaded machine, the
// median ratio of the interleaved pairs (the interface should cost no more
// than its calls: about 1.00). Nearly all of either side is the XPath
// evaluation and the handles' own work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fastest_runs.h"
#include "zorvik/document.hpp"

namespace {

// About `bytes` of items with ids x0, x1, ...
std::string itemDocument(size_t bytes) {
    std::string text = "<cmd>";
    for (int i = 0; text.size() < bytes; ++i) {
        text += "<item id=\"x" + std::to_string(i) + "\" kind=\"k\"><name>item " +
                std::to_string(i) + "</name><value>" + std::to_string(i * 7) + "</value></item>";
    }
    return text + "</cmd>";
}

const std::string& document1MB() {
    static const std::string text = itemDocument(1 << 20);
    return text;
}

// The allocator settles what the iteration freed before the clock stops.
void settleAllocator() {
    void* block = std::malloc(4096);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

// A text of the handle API in its two calls, into a reused string.
bool readValue(void* attribute, std::string& out) {
    unsigned int code = 0;
    const unsigned long length = GetAttributeValue(attribute, nullptr, 0, &code);
    if (code != 0) return false;
    out.resize(length);
    GetAttributeValue(attribute, &out[0], length + 1, &code);
    return code == 0;
}

bool readName(void* attribute, std::string& out) {
    unsigned int code = 0;
    const unsigned long length = GetAttributeName(attribute, nullptr, 0, &code);
    if (code != 0) return false;
    out.resize(length);
    GetAttributeName(attribute, &out[0], length + 1, &code);
    return code == 0;
}

// A handle document of the 1 MB text.
void* loadHandles() {
    unsigned int code = 0;
    const std::string& text = document1MB();
    return CreateDocByBin(reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0,
                          &code);
}

// ---- every //item/@id

size_t itemIdsCpp(const zorvik::Document& doc) {
    size_t total = 0;
    for (const auto& id : doc.select("//item/@id")) total += id.value().size();
    return total;
}

size_t itemIdsHandles(void* doc) {
    size_t total = 0;
    unsigned long n = 0;
    unsigned long stored = 0;
    if (SelectNodes(doc, "//item/@id", nullptr, 0, &n) != 0) return 0;
    std::vector<void*> ids(n);
    if (SelectNodes(doc, "//item/@id", ids.data(), n, &stored) != 0) return 0;
    for (unsigned long i = 0; i < stored; ++i) {
        std::string value;
        if (readValue(ids[i], value)) total += value.size();
        DeleteNode(ids[i]);
    }
    return total;
}

// ---- every //item, then its attribute "id"

size_t itemAttributeCpp(const zorvik::Document& doc) {
    size_t total = 0;
    for (const auto& item : doc.select("//item")) total += item.attribute("id")->size();
    return total;
}

size_t itemAttributeHandles(void* doc) {
    size_t total = 0;
    unsigned int code = 0;
    unsigned long n = 0;
    unsigned long stored = 0;
    if (SelectNodes(doc, "//item", nullptr, 0, &n) != 0) return 0;
    std::vector<void*> items(n);
    if (SelectNodes(doc, "//item", items.data(), n, &stored) != 0) return 0;
    for (unsigned long i = 0; i < stored; ++i) {
        unsigned long count = 0;
        const unsigned long m = GetAttributes(items[i], nullptr, 0, &count, &code);
        std::vector<void*> attributes(m);
        GetAttributes(items[i], attributes.data(), m, &count, &code);
        bool found = false;
        for (unsigned long k = 0; k < count; ++k) {
            std::string name;
            if (!found && NodeIsAttribute(attributes[k]) && readName(attributes[k], name) &&
                name == "id") {
                std::string value;
                if (readValue(attributes[k], value)) total += value.size();
                found = true;
            }
            DeleteNode(attributes[k]);
        }
        DeleteNode(items[i]);
    }
    return total;
}

using CppWork = size_t (*)(const zorvik::Document&);
using HandleWork = size_t (*)(void*);

void runCpp(benchmark::State& state, CppWork work) {
    const zorvik::Document doc = zorvik::Document::from_xml(document1MB());
    size_t total = 0;
    for (auto _ : state) {
        total += work(doc);
        settleAllocator();
    }
    if (total == 0) state.SkipWithError("nothing read");
}

void runHandles(benchmark::State& state, HandleWork work) {
    void* doc = loadHandles();
    size_t total = 0;
    for (auto _ : state) {
        total += work(doc);
        settleAllocator();
    }
    if (total == 0) state.SkipWithError("nothing read");
    DeleteDoc(doc);
}

// Both sides in turn within each iteration on the same document, the order
// swapped every time, so that any change of load falls on both; the ratio is
// the median over the turns of interface time / handle time.
void runPair(benchmark::State& state, CppWork cpp, HandleWork handles) {
    using Clock = std::chrono::steady_clock;
    // One document for both, so that neither side's tree and view are pushed
    // out of the caches by the other's.
    const zorvik::Document ours(loadHandles());
    void* theirs = ours.handle();
    std::vector<double> ratios;
    size_t totals[2] = {0, 0};
    for (auto _ : state) {
        double seconds[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const int side = (static_cast<int>(ratios.size()) + k) % 2;
            const Clock::time_point start = Clock::now();
            totals[side] += side == 0 ? cpp(ours) : handles(theirs);
            settleAllocator();
            seconds[side] = std::chrono::duration<double>(Clock::now() - start).count();
        }
        ratios.push_back(seconds[0] / seconds[1]);
    }
    if (totals[0] != totals[1]) state.SkipWithError("the sides read different texts");
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty()) state.counters["ratio"] = ratios[ratios.size() / 2];
}

void BM_ItemIds_cpp(benchmark::State& state) { runCpp(state, itemIdsCpp); }
void BM_ItemIds_handles(benchmark::State& state) { runHandles(state, itemIdsHandles); }
void BM_ItemIds_pair(benchmark::State& state) { runPair(state, itemIdsCpp, itemIdsHandles); }
void BM_ItemAttribute_cpp(benchmark::State& state) { runCpp(state, itemAttributeCpp); }
void BM_ItemAttribute_handles(benchmark::State& state) { runHandles(state, itemAttributeHandles); }
void BM_ItemAttribute_pair(benchmark::State& state) {
    runPair(state, itemAttributeCpp, itemAttributeHandles);
}

BENCHMARK(BM_ItemIds_cpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemIds_handles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemIds_pair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemAttribute_cpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemAttribute_handles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemAttribute_pair)->Unit(benchmark::kMillisecond);

// Prints each _cpp/_handles pair with its ratio, from the fastest of the
// repetitions (the one least disturbed by other load); pin it to one core.
// The ratio of the fastest runs is what the interface adds over its calls.
class RatioReporter : public fastest_runs::Reporter {
public:
    RatioReporter() : Reporter(Clock::Processor) {}

    void noteRun(const Run& run) override {
        const auto ratio = run.counters.find("ratio");
        if (ratio != run.counters.end())
            pairRatios_[run.benchmark_name()].push_back(ratio->second.value);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-20s %12s %12s %8s %8s %12s\n", "pair", "interface", "handles", "ratio",
                    "target", "interleaved");
        for (const auto& [name, ours] : fastest()) {
            const size_t at = name.find("_cpp");
            if (at == std::string::npos) continue;
            std::string base = name;
            base.replace(at, 4, "_handles");
            if (!ran(base)) continue;
            // The median over the repetitions of the interleaved pair's median ratio.
            std::vector<double> pair = pairRatios_[name.substr(0, at) + "_pair"];
            std::sort(pair.begin(), pair.end());
            const double interleaved = pair.empty() ? 0.0 : pair[pair.size() / 2];
            std::printf("%-20s %10.2fms %10.2fms %7.3fx %8s %11.3fx\n",
                        name.substr(3, at - 3).c_str(), ours, fastestOf(base),
                        ours / fastestOf(base), "1.00", interleaved);
        }
    }

private:
    std::map<std::string, std::vector<double>> pairRatios_;
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions of both sides interleaved at random, so that a change of
    // load on the machine falls on both alike.
    fastest_runs::initialize(argc, argv,
                             {"--benchmark_repetitions=10", "--benchmark_min_time=0.2",
                              "--benchmark_enable_random_interleaving=true"});
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
