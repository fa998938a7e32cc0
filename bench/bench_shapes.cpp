// Document shapes at about 1 KB, 64 KB and 1 MB, each beside raw libxml2 on
// the same bytes in the same run:
//   Load:  CreateDocByBin of the container (kind 1) vs xmlReadMemory of its XML part;
//   Write: both calls of the size protocol (size query, the caller's buffer,
//          the fill) vs one formatted xmlSaveToBuffer of libxml2's tree;
//   First: the same calls on documents just loaded, never written before
//          (the loads not timed), vs the same save of trees just read;
//   Heap:  what the loaded document holds vs libxml2's tree of the same text,
//          and the peak while loading, counted by this program's allocator;
//   Delete: DeleteDoc vs xmlFreeDoc of documents just loaded (the loads not timed).
// Every timed region pays for its own frees (fair_timing.h). Prints, after
// the usual table, each ratio with its target.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "counting_allocator.h"
#include "fair_timing.h"
#include "fastest_runs.h"
#include "zorvik/zorvik.h"

namespace {

// The loader's options for a document without element declarations.
constexpr int kLoadOptions =
    XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOENT;
constexpr size_t kAppDataSize = 100;

struct Input {
    std::string xml;                   // the XML part alone
    std::vector<unsigned char> bytes;  // the container: XML part and application data
};

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Units are added until the document would pass `size`; the root closes it.
template <class Unit>
Input makeInput(size_t size, const char* prolog, const char* rootStart, Unit unit) {
    Input in;
    in.xml = std::string(kDeclaration) + prolog + rootStart;
    std::string next;
    for (unsigned i = 0;; ++i) {
        next.clear();
        unit(i, next);
        if (i > 0 && in.xml.size() + next.size() + 8 > size) break;
        in.xml += next;
    }
    in.xml += "</cmd>";
    in.bytes.assign(in.xml.begin(), in.xml.end());
    for (size_t i = 0; i < kAppDataSize; ++i) in.bytes.push_back(static_cast<unsigned char>(i * 7));
    return in;
}

std::string num(unsigned i) { return std::to_string(i); }

// The first shape measured: text-bearing children, few attributes.
void textUnit(unsigned i, std::string& out) {
    out += "<item id=\"" + num(i) + "\" kind=\"entry\"><name>Item " + num(i) +
           "</name><value unit=\"ms\">" + num(i * 37 % 1000) +
           "</value><note>a &amp; b, then the note of item " + num(i) +
           " that runs on for a while as notes do</note></item>";
}

// A typical command document: items with two attributes and two short children.
void itemUnitPretty(unsigned i, std::string& out) {
    out += "\n    <item id=\"" + num(i) + "\" kind=\"entry\">\n        <name>Item " + num(i) +
           "</name>\n        <value>" + num(i * 37 % 1000) + "</value>\n    </item>";
}

void itemUnitFlat(unsigned i, std::string& out) {
    out += "<item id=\"" + num(i) + "\" kind=\"entry\"><name>Item " + num(i) + "</name><value>" +
           num(i * 37 % 1000) + "</value></item>";
}

void attributeUnit(unsigned i, std::string& out) {
    out += "<entry";
    for (unsigned a = 0; a < 10; ++a)
        out += " a" + num(a) + "=\"" + num((i * 10 + a) * 7919 % 100000) + "\"";
    out += "/>";
}

// One chain 200 elements deep under the root, with a short text at its foot.
void deepUnit(unsigned i, std::string& out) {
    for (int d = 0; d < 199; ++d) out += "<d>";
    out += "<d>" + num(i) + "</d>";
    for (int d = 0; d < 199; ++d) out += "</d>";
}

// Mixed content with comments, CDATA, character and entity references.
void mixedUnit(unsigned i, std::string& out) {
    out += "<p n=\"" + num(i) + "\">Text &amp; more text by Zorvik <b>bold</b> &lt;tag&gt; &#169;" +
           "<!-- remark " + num(i) + " --><![CDATA[raw <data> & " + num(i) +
           "]]> and a <i>tail</i>.</p>";
}

// The same with an entity the document declares itself.
void mixedDtdUnit(unsigned i, std::string& out) {
    out += "<p n=\"" + num(i) + "\">Text &amp; more text by &co; <b>bold</b> &lt;tag&gt; &#169;" +
           "<!-- remark " + num(i) + " --><![CDATA[raw <data> & " + num(i) +
           "]]> and a <i>tail</i>.</p>";
}

struct Shape {
    const char* name;
    const char* prolog;
    const char* rootStart;
    void (*unit)(unsigned, std::string&);
};

const Shape kShapes[] = {
    {"text", "", "<cmd version=\"2\">", textUnit},
    {"items-pretty", "", "<cmd version=\"2\">", itemUnitPretty},
    {"items-flat", "", "<cmd version=\"2\">", itemUnitFlat},
    {"attributes", "", "<cmd>", attributeUnit},
    {"deep200", "", "<cmd>", deepUnit},
    {"mixed", "", "<cmd>", mixedUnit},
    {"mixed-dtd", "<!DOCTYPE cmd [<!ENTITY co \"Zorvik &amp; Co\">]>\n", "<cmd>", mixedDtdUnit},
};

const std::pair<const char*, size_t> kSizes[] = {
    {"1KB", 1024}, {"64KB", 64 * 1024}, {"1MB", 1024 * 1024}};

xmlDocPtr readWithLibxml2(const Input& in) {
    return xmlReadMemory(in.xml.data(), static_cast<int>(in.xml.size()), nullptr, nullptr,
                         kLoadOptions);
}

void loadWithZorvik(benchmark::State& state, const Input* in) {
    for (auto _ : state) {
        unsigned int code = 0;
        void* doc = CreateDocByBin(in->bytes.data(), in->bytes.size(), 1, &code);
        if (doc == nullptr) state.SkipWithError("CreateDocByBin failed");
        DeleteDoc(doc);
        fair_timing::settleHeap();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in->bytes.size()));
}

void loadWithLibxml2(benchmark::State& state, const Input* in) {
    for (auto _ : state) {
        xmlDocPtr doc = readWithLibxml2(*in);
        if (doc == nullptr) state.SkipWithError("xmlReadMemory failed");
        xmlFreeDoc(doc);
        fair_timing::settleHeap();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in->xml.size()));
}

// As every caller writes a container: ask for the size, allocate, fill.
unsigned long writeOnce(benchmark::State& state, void* doc) {
    unsigned int code = 0;
    const unsigned long size = GetXMLandAppDataBin(doc, nullptr, 0, &code);
    auto* buffer = static_cast<unsigned char*>(std::malloc(size));
    GetXMLandAppDataBin(doc, buffer, size, &code);
    if (code != 0) state.SkipWithError("GetXMLandAppDataBin failed");
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
    return size;
}

void writeWithZorvik(benchmark::State& state, const Input* in) {
    unsigned int code = 0;
    void* doc = CreateDocByBin(in->bytes.data(), in->bytes.size(), 1, &code);
    if (doc == nullptr) {
        state.SkipWithError("CreateDocByBin failed");
        return;
    }
    unsigned long size = 0;
    for (auto _ : state) {
        size = writeOnce(state, doc);
        fair_timing::settleHeap();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    DeleteDoc(doc);
}

// The write most callers make: the first of a document just loaded, which
// knows no size from an earlier write. Loading and freeing are not timed;
// small documents go in batches of about 64 KB, so that pausing the timer
// costs little beside them. libxml2 saves a batch of fresh trees the same way.
size_t firstWriteBatch(const Input& in) { return std::max<size_t>(1, (64 * 1024) / in.xml.size()); }

void firstWriteWithZorvik(benchmark::State& state, const Input* in) {
    std::vector<void*> docs(firstWriteBatch(*in));
    unsigned long size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        unsigned int code = 0;
        for (void*& doc : docs) doc = CreateDocByBin(in->bytes.data(), in->bytes.size(), 1, &code);
        fair_timing::settleHeap();
        state.ResumeTiming();
        for (void* doc : docs) size = writeOnce(state, doc);
        state.PauseTiming();
        for (void* doc : docs) DeleteDoc(doc);
        fair_timing::settleHeap();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * docs.size() * size));
}

// One formatted save of a tree into a new buffer; its length.
size_t saveWithLibxml2(xmlDocPtr doc) {
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "utf-8", XML_SAVE_FORMAT);
    xmlSaveDoc(save, doc);
    xmlSaveClose(save);
    const size_t written = xmlBufferLength(buffer);
    benchmark::DoNotOptimize(xmlBufferContent(buffer));
    xmlBufferFree(buffer);
    return written;
}

void firstWriteWithLibxml2(benchmark::State& state, const Input* in) {
    std::vector<xmlDocPtr> docs(firstWriteBatch(*in));
    size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (xmlDocPtr& doc : docs) doc = readWithLibxml2(*in);
        fair_timing::settleHeap();
        state.ResumeTiming();
        for (xmlDocPtr doc : docs) written = saveWithLibxml2(doc);
        state.PauseTiming();
        for (xmlDocPtr doc : docs) xmlFreeDoc(doc);
        fair_timing::settleHeap();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * docs.size() * written));
}

// Freeing a document just loaded: DeleteDoc against xmlFreeDoc, in the same
// batches as the first write; the loads are not timed.
void deleteWithZorvik(benchmark::State& state, const Input* in) {
    std::vector<void*> docs(firstWriteBatch(*in));
    for (auto _ : state) {
        state.PauseTiming();
        unsigned int code = 0;
        for (void*& doc : docs) doc = CreateDocByBin(in->bytes.data(), in->bytes.size(), 1, &code);
        fair_timing::settleHeap();
        state.ResumeTiming();
        for (void* doc : docs) DeleteDoc(doc);
        fair_timing::settleHeap();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * docs.size()));
}

void deleteWithLibxml2(benchmark::State& state, const Input* in) {
    std::vector<xmlDocPtr> docs(firstWriteBatch(*in));
    for (auto _ : state) {
        state.PauseTiming();
        for (xmlDocPtr& doc : docs) doc = readWithLibxml2(*in);
        fair_timing::settleHeap();
        state.ResumeTiming();
        for (xmlDocPtr doc : docs) xmlFreeDoc(doc);
        fair_timing::settleHeap();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * docs.size()));
}

void writeWithLibxml2(benchmark::State& state, const Input* in) {
    xmlDocPtr doc = readWithLibxml2(*in);
    size_t written = 0;
    for (auto _ : state) {
        written = saveWithLibxml2(doc);
        fair_timing::settleHeap();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
    xmlFreeDoc(doc);
}

// held: in use while the document lives; peak: highest use during the load.
using Heap = counting_allocator::Heap;

// Counts one load; the document is freed outside the count.
template <class Load, class Release>
Heap countLoad(Load load, Release release) {
    counting_allocator::start();
    auto* document = load();
    const Heap heap = counting_allocator::stop();
    release(document);
    return heap;
}

struct HeapPair {
    Heap zorvik;
    Heap libxml2;
};

HeapPair measureHeap(const Input& in) {
    // One load first, so that lazily made process state is not counted.
    unsigned int code = 0;
    DeleteDoc(CreateDocByBin(in.bytes.data(), in.bytes.size(), 1, &code));
    xmlFreeDoc(readWithLibxml2(in));
    HeapPair pair;
    pair.zorvik = countLoad(
        [&] { return CreateDocByBin(in.bytes.data(), in.bytes.size(), 1, &code); }, DeleteDoc);
    pair.libxml2 = countLoad([&] { return readWithLibxml2(in); }, xmlFreeDoc);
    return pair;
}

struct Targets {
    double load = 1.0;
    double write = 0.7;
    double heap = 0.8;
    double remove = 1.0;  // DeleteDoc / xmlFreeDoc
};

// Mixed content is held to more: its text is what callers read most.
Targets targetsFor(const Shape& shape) {
    Targets targets;
    if (std::strncmp(shape.name, "mixed", 5) == 0) {
        targets.load = 0.8;
        targets.heap = 0.6;
    }
    return targets;
}

// Prints, after the usual table, each zorvik/libxml2 pair with its ratio; of
// the repetitions, the fastest run, the least disturbed by other load, in the
// thread's CPU time, which time spent waiting for the core does not count.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(const std::map<std::string, HeapPair>& heaps) : heaps_(heaps) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                fastestOf_[name] = run.GetAdjustedCPUTime();
            else if (run.run_type == Run::RT_Iteration && fastestOf_.count(name) == 0)
                timeOf_[name] =
                    std::min(timeOf_.count(name) ? timeOf_[name] : 1e300, run.GetAdjustedCPUTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, fastest] : fastestOf_) timeOf_[name] = fastest;
        std::printf("\n%-20s %-5s %9s %9s %9s %9s %9s %9s %9s\n", "shape", "size", "load", "write",
                    "first", "heap", "peak", "delete", "targets");
        int missed = 0;
        for (const Shape& shape : kShapes) {
            const Targets targets = targetsFor(shape);
            std::printf("%-20s %-5s %8.2fx %8.2fx %8.2fx %8.2fx %9s %8.2fx\n", shape.name, "goal",
                        targets.load, targets.write, targets.write, targets.heap, "-",
                        targets.remove);
            for (const auto& [label, size] : kSizes) {
                const std::string key = std::string(shape.name) + "/" + label;
                const double load = ratio("Load/" + key);
                const double write = ratio("Write/" + key);
                const double first = ratio("FirstWrite/" + key);
                const double remove = ratio("Delete/" + key);
                const auto heap = heaps_.find(key);
                const double held =
                    heap != heaps_.end() && heap->second.libxml2.held > 0
                        ? double(heap->second.zorvik.held) / double(heap->second.libxml2.held)
                        : -1;
                const double peakRatio =
                    heap != heaps_.end() && heap->second.libxml2.peak > 0
                        ? double(heap->second.zorvik.peak) / double(heap->second.libxml2.peak)
                        : -1;
                std::string verdict;
                if (load > targets.load) verdict += " load";
                if (write > targets.write) verdict += " write";
                if (first > targets.write) verdict += " first";
                if (held > targets.heap) verdict += " heap";
                if (remove > targets.remove) verdict += " delete";
                if (!verdict.empty()) ++missed;
                std::printf("%-20s %-5s %9s %9s %9s %9s %9s %9s  %s\n", shape.name, label,
                            shown(load, 2).c_str(), shown(write, 2).c_str(),
                            shown(first, 2).c_str(), shown(held, 3).c_str(),
                            shown(peakRatio, 2).c_str(), shown(remove, 2).c_str(),
                            verdict.empty() ? "met" : ("MISSED:" + verdict).c_str());
            }
        }
        std::printf(
            "\nload: CreateDocByBin kind 1 / xmlReadMemory; write: size query + fill / "
            "formatted xmlSaveToBuffer;\nfirst: the same on a document just loaded / the same "
            "save of a tree just read;\nheap: held by the loaded document / libxml2's tree; peak: "
            "highest heap during "
            "the load (no target);\ndelete: DeleteDoc / xmlFreeDoc of documents just loaded.\n"
            "Every timed region pays for its own frees (bench/fair_timing.h).\n");
        std::printf("%d of %zu shape sizes miss a target.\n", missed,
                    std::size(kShapes) * std::size(kSizes));
    }

private:
    // A ratio, or "-" where a run was left out or failed.
    static std::string shown(double ratio, int digits) {
        if (ratio < 0) return "-";
        char text[32];
        std::snprintf(text, sizeof text, "%.*fx", digits, ratio);
        return text;
    }

    double ratio(const std::string& pair) const {
        const auto ours = timeOf_.find(pair + "/zorvik");
        const auto raw = timeOf_.find(pair + "/libxml2");
        if (ours == timeOf_.end() || raw == timeOf_.end() || raw->second <= 0) return -1;
        return ours->second / raw->second;
    }

    const std::map<std::string, HeapPair>& heaps_;
    std::map<std::string, double> timeOf_;
    std::map<std::string, double> fastestOf_;
};

double fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

}  // namespace

int main(int argc, char** argv) {
    xmlInitParser();
    static std::vector<Input> inputs;
    inputs.reserve(std::size(kShapes) * std::size(kSizes));
    std::map<std::string, HeapPair> heaps;
    using Work = void (*)(benchmark::State&, const Input*);
    const std::pair<const char*, Work> works[] = {{"Load/%s/zorvik", loadWithZorvik},
                                                  {"Load/%s/libxml2", loadWithLibxml2},
                                                  {"Write/%s/zorvik", writeWithZorvik},
                                                  {"FirstWrite/%s/zorvik", firstWriteWithZorvik},
                                                  {"FirstWrite/%s/libxml2", firstWriteWithLibxml2},
                                                  {"Write/%s/libxml2", writeWithLibxml2},
                                                  {"Delete/%s/zorvik", deleteWithZorvik},
                                                  {"Delete/%s/libxml2", deleteWithLibxml2}};
    for (const Shape& shape : kShapes) {
        for (const auto& [label, size] : kSizes) {
            inputs.push_back(makeInput(size, shape.prolog, shape.rootStart, shape.unit));
            const Input* input = &inputs.back();
            const std::string key = std::string(shape.name) + "/" + label;
            heaps[key] = measureHeap(*input);
            for (const auto& [pattern, work] : works) {
                char name[96];
                std::snprintf(name, sizeof name, pattern, key.c_str());
                benchmark::RegisterBenchmark(name, work, input)->ComputeStatistics("min", fastest);
            }
        }
    }
    // Repetitions, of which the fastest counts, interleaved so that a burst
    // of other load hits both sides.
    fastest_runs::initialize(
        argc, argv,
        {"--benchmark_repetitions=7", "--benchmark_min_time=0.05",
         "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true"});
    RatioReporter reporter(heaps);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
