// Loading a container with CreateDocByBin and writing it with
// GetXMLandAppDataBin, each beside raw libxml2 doing the same work on the same
// bytes: xmlReadMemory of the XML part, and a formatted xmlSaveToBuffer of an
// already parsed document. The ratios are printed at the end of the run.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "zorvik/zorvik.h"

namespace {

// The loader's options for a document without an internal DTD subset.
constexpr int kLoadOptions =
    XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOENT;

// Both sides of a pair read the same Input, and xml is the leading part of bytes, so the two
// parsers see identical text. Benchmarks keep a pointer to it, so it must outlive the run.
struct Input {
    std::string xml;                   // the XML part alone
    std::vector<unsigned char> bytes;  // the container: XML part and application data
};

// A command document of about xmlSize bytes, followed by appSize bytes of data.
Input makeInput(size_t xmlSize, size_t appSize) {
    Input in;
    in.xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<cmd version=\"2\">";
    // The size is tested before an item is added, so the result passes xmlSize by less than one
    // item. For xmlSize 1024 the text starts at 56 bytes and stands at 970 before item 9; since
    // 977 < 1024 that item goes in too, which makes 1072, and the end tag brings it to 1078.
    for (unsigned i = 0; in.xml.size() + 7 < xmlSize; ++i) {
        in.xml += "<item id=\"" + std::to_string(i) + "\" kind=\"entry\"><name>Item " +
                  std::to_string(i) + "</name><value unit=\"ms\">" + std::to_string(i * 37 % 1000) +
                  "</value><note>a &amp; b</note></item>";
    }
    in.xml += "</cmd>";
    in.bytes.assign(in.xml.begin(), in.xml.end());
    // The cast keeps the low eight bits, so the pattern wraps: i = 36 gives 252 and i = 37 gives
    // 3. Zero bytes occur in it, so this part can only be measured by length. With appSize 0 the
    // container is the XML text alone.
    for (size_t i = 0; i < appSize; ++i) in.bytes.push_back(static_cast<unsigned char>(i * 7));
    return in;
}

void loadWithZorvik(benchmark::State& state, const Input* input) {
    const Input& in = *input;
    for (auto _ : state) {
        unsigned int code = 0;
        void* doc = CreateDocByBin(in.bytes.data(), in.bytes.size(), 1, &code);
        if (doc == nullptr) state.SkipWithError("CreateDocByBin failed");
        // Freeing is inside the timed loop on both sides, which keeps memory flat over many
        // iterations and makes the ratio one of load plus release.
        DeleteDoc(doc);
    }
    // Counts the whole container, while the libxml2 side counts the XML part only. The
    // bytes-per-second columns of a pair with application data are therefore not comparable; the
    // ratio at the end uses time per iteration instead.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.bytes.size()));
}

void loadWithLibxml2(benchmark::State& state, const Input* input) {
    const Input& in = *input;
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(in.xml.data(), static_cast<int>(in.xml.size()), nullptr,
                                      nullptr, kLoadOptions);
        if (doc == nullptr) state.SkipWithError("xmlReadMemory failed");
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.xml.size()));
}

void saveWithZorvik(benchmark::State& state, const Input* input) {
    const Input& in = *input;
    unsigned int code = 0;
    void* doc = CreateDocByBin(in.bytes.data(), in.bytes.size(), 1, &code);
    // The null buffer of size 0 asks for the length needed. This happens once before the loop, so
    // the timed part is the fill alone, into a buffer that is reused.
    std::vector<unsigned char> out(GetXMLandAppDataBin(doc, nullptr, 0, &code));
    for (auto _ : state) {
        GetXMLandAppDataBin(doc, out.data(), out.size(), &code);
        if (code != 0) state.SkipWithError("GetXMLandAppDataBin failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
    DeleteDoc(doc);
}

void saveWithLibxml2(benchmark::State& state, const Input* input) {
    const Input& in = *input;
    xmlDocPtr doc = xmlReadMemory(in.xml.data(), static_cast<int>(in.xml.size()), nullptr, nullptr,
                                  kLoadOptions);
    size_t written = 0;
    for (auto _ : state) {
        // A new buffer for each save, so libxml2's time includes growing and freeing it, unlike
        // the reused buffer of the zorvik side.
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "utf-8", XML_SAVE_FORMAT);
        xmlSaveDoc(save, doc);
        // Closing flushes the pending output into the buffer and frees the save context, so the
        // length and content may be read only after it.
        xmlSaveClose(save);
        written = xmlBufferLength(buffer);
        benchmark::DoNotOptimize(xmlBufferContent(buffer));
        xmlBufferFree(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
    xmlFreeDoc(doc);
}

// Prints, after the usual table, each zorvik/libxml2 pair with its ratio;
// with repetitions, of the fastest runs, the least disturbed by other load.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Gathers times while the benchmarks run and passes the runs on for the usual table. Failed
    // runs leave no time behind, so their pair is later left out.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            // The "min" aggregate exists only when repetitions are asked for. Single runs
            // overwrite each other in timeOf_, so without repetitions the one run counts.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                fastestOf_[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                timeOf_[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // Where a minimum was reported it replaces the last single run, before any ratio is taken.
        for (const auto& [name, fastest] : fastestOf_) timeOf_[name] = fastest;
        std::printf("\n%-28s %10s %8s\n", "pair (zorvik / libxml2)", "ratio", "target");
        for (const auto& [pair, target] : kTargets) {
            const auto ours = timeOf_.find(pair + "/zorvik");
            const auto raw = timeOf_.find(pair + "/libxml2");
            // A pair needs both halves: a name filter on the command line or a failed run drops it
            // without a message. The test for a positive time also guards the division below.
            if (ours == timeOf_.end() || raw == timeOf_.end() || raw->second <= 0) continue;
            // Below 1 means zorvik is faster. A load of 1200 ns against 1000 gives 1.20, within
            // 1.3, so "met"; a save of 800 against 1000 gives 0.80, above 0.7, so "MISSED".
            const double ratio = ours->second / raw->second;
            std::printf("%-28s %9.2fx %7.2fx %s\n", pair.c_str(), ratio, target,
                        ratio <= target ? "met" : "MISSED");
        }
    }

    static const std::map<std::string, double> kTargets;

private:
    std::map<std::string, double> timeOf_;
    std::map<std::string, double> fastestOf_;
};

// The keys must equal the registered names without "/zorvik" or "/libxml2". A label changed in
// main but not here makes its pair vanish from the report.
const std::map<std::string, double> RatioReporter::kTargets = {
    {"Load/1KB+4KB", 1.3}, {"Load/1MB", 1.3}, {"Save/1KB+4KB", 0.7}, {"Save/1MB", 0.7}};

// The list must not be empty, since the result of min_element is dereferenced at once.
double fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

}  // namespace

int main(int argc, char** argv) {
    // Sets up libxml2's global state before anything is timed, so that the first load measured
    // does not pay for it.
    xmlInitParser();
    static const Input small = makeInput(1024, 4096);
    static const Input large = makeInput(1 << 20, 0);
    using Work = void (*)(benchmark::State&, const Input*);
    const std::pair<const char*, Work> works[] = {{"Load/%s/zorvik", loadWithZorvik},
                                                  {"Load/%s/libxml2", loadWithLibxml2},
                                                  {"Save/%s/zorvik", saveWithZorvik},
                                                  {"Save/%s/libxml2", saveWithLibxml2}};
    for (const auto& [label, input] : {std::pair{"1KB+4KB", &small}, std::pair{"1MB", &large}}) {
        for (const auto& [pattern, work] : works) {
            char name[64];
            // The label fills the %s, so "Load/%s/zorvik" and "1KB+4KB" make
            // "Load/1KB+4KB/zorvik", the form Finalize searches for.
            std::snprintf(name, sizeof name, pattern, label);
            // The statistic's name "min" is what ReportRuns compares against; the two must change
            // together.
            benchmark::RegisterBenchmark(name, work, input)->ComputeStatistics("min", fastest);
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
