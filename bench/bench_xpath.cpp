// XPath on our tree beside libxml2 on its own tree, in the same run. Each
// timed region pays for the frees it caused: it ends with one 4 KiB request
// and its release, at which glibc merges the small blocks freed before
// (else one side's frees would be charged to whatever runs next).
//   Heap1MB:        the heap a 1 MB document holds after one SelectNodes
//                   (result and handles given back), against libxml2's tree
//                   after the same query. Target 0.8x.
//   EditThenQuery:  20 x (an edit of the first item, then
//                   SelectNodesInElement(root, "item[@id='x5000']")) on
//                   10,000 items with two attributes and two children with
//                   text each; /0 SetAttribute, /1 CreateElement. The
//                   baseline is the 20 queries alone. Target 1.2x.
//   FirstQuery1MB:  the first SelectNodes("//item[@id='x5000']") on a 1 MB
//                   document just loaded, another just freed before it,
//                   against xmlXPathEvalExpression on libxml2's own tree
//                   loaded the same way. Target 1.0x.
// Prints, after the usual table, each ratio with its target.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "counting_allocator.h"
#include "fastest_runs.h"
#include "zorvik/zorvik.h"

namespace {

const char kQuery[] = "//item[@id='x5000']";
const char kChildQuery[] = "item[@id='x5000']";

// Items with two attributes and two children with text, about `bytes` long
// (at least `least` items).
std::string itemDocument(size_t bytes, int least) {
    std::string text = "<cmd>";
    for (int i = 0; text.size() < bytes || i < least; ++i) {
        const std::string n = std::to_string(i);
        text += "<item id=\"x" + n + "\" n=\"" + n + "\"><name>item " + n + "</name><value>" +
                std::to_string(i * 7) + "</value></item>";
    }
    return text + "</cmd>";
}

const std::string& document1MB() {
    static const std::string text = itemDocument(1 << 20, 0);
    return text;
}

// Makes glibc merge the blocks freed so far, within the timed region.
void settleFrees() {
    void* block = std::malloc(4096);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

void* loadOurs(const std::string& text) {
    unsigned int code = 0;
    return CreateDocByBin(reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0,
                          &code);
}

xmlDocPtr loadLibxml2(const std::string& text) {
    return xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NODICT | XML_PARSE_NOENT);
}

bool selectOurs(void* doc, const char* query) {
    unsigned long n = 0;
    if (SelectNodes(doc, query, nullptr, 0, &n) != 0 || n != 1) return false;
    std::vector<void*> nodes(n);
    const bool ok = SelectNodes(doc, query, nodes.data(), n, &n) == 0;
    for (void* node : nodes) DeleteNode(node);
    return ok;
}

bool selectLibxml2(xmlDocPtr doc, const char* query) {
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathObjectPtr result =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(query), context);
    const bool ok =
        result != nullptr && result->nodesetval != nullptr && result->nodesetval->nodeNr == 1;
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return ok;
}

// ---- heap after one query

struct HeapFigures {
    long long zorvik = 0;
    long long libxml2 = 0;
};

HeapFigures measureHeap() {
    const std::string& text = document1MB();
    // One round first, so that lazily made process state is not counted.
    void* warm = loadOurs(text);
    selectOurs(warm, kQuery);
    DeleteDoc(warm);
    xmlDocPtr warmTree = loadLibxml2(text);
    selectLibxml2(warmTree, kQuery);
    xmlFreeDoc(warmTree);

    HeapFigures figures;
    counting_allocator::start();
    void* doc = loadOurs(text);
    selectOurs(doc, kQuery);
    figures.zorvik = counting_allocator::stop().held;
    DeleteDoc(doc);

    counting_allocator::start();
    xmlDocPtr tree = loadLibxml2(text);
    selectLibxml2(tree, kQuery);
    figures.libxml2 = counting_allocator::stop().held;
    xmlFreeDoc(tree);
    return figures;
}

// ---- an edit, then a query

constexpr int kRounds = 20;

void editThenQuery(benchmark::State& state, bool edit) {
    void* doc = loadOurs(itemDocument(0, 10000));
    unsigned int code = 0;
    void* root = GetDocumentElement(doc, &code);
    void* first = GetFirstChild(root, &code);
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            if (edit && state.range(0) == 0) {
                SetAttribute(first, "k", (++round & 1) != 0 ? "a" : "b");
            } else if (edit) {
                DeleteNode(CreateElement(first, "added", nullptr, &code));
            }
            unsigned long n = 0;
            if (SelectNodesInElement(root, kChildQuery, nullptr, 0, &n) != 0 || n != 1)
                state.SkipWithError("no match");
        }
        settleFrees();
    }
    DeleteNode(first);
    DeleteNode(root);
    DeleteDoc(doc);
}

void BM_EditThenQuery_zorvik(benchmark::State& state) { editThenQuery(state, true); }
void BM_EditThenQuery_libxml2(benchmark::State& state) { editThenQuery(state, false); }  // baseline

// ---- the first query of a document just loaded

void BM_FirstQuery1MB_zorvik(benchmark::State& state) {
    const std::string& text = document1MB();
    void* doc = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        if (doc != nullptr) DeleteDoc(doc);
        doc = loadOurs(text);
        state.ResumeTiming();
        if (!selectOurs(doc, kQuery)) state.SkipWithError("no match");
        settleFrees();
    }
    DeleteDoc(doc);
}

void BM_FirstQuery1MB_libxml2(benchmark::State& state) {
    const std::string& text = document1MB();
    xmlDocPtr doc = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        if (doc != nullptr) xmlFreeDoc(doc);
        doc = loadLibxml2(text);
        state.ResumeTiming();
        if (!selectLibxml2(doc, kQuery)) state.SkipWithError("no match");
        settleFrees();
    }
    xmlFreeDoc(doc);
}

BENCHMARK(BM_EditThenQuery_zorvik)->Arg(0)->Arg(1);
BENCHMARK(BM_EditThenQuery_libxml2)->Arg(0)->Arg(1);
BENCHMARK(BM_FirstQuery1MB_zorvik);
BENCHMARK(BM_FirstQuery1MB_libxml2);

// Prints each zorvik/baseline pair with its ratio, from the fastest of the
// repetitions (the one least disturbed by other load), in CPU time; pin it
// to one core.
class RatioReporter : public fastest_runs::Reporter {
public:
    explicit RatioReporter(const HeapFigures& heap) : Reporter(Clock::Processor), heap_(heap) {}

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %12s %12s %8s %8s\n", "pair", "zorvik", "baseline", "ratio", "target");
        std::printf("%-28s %12lld %12lld %7.2fx %8s\n", "Heap1MB (bytes)", heap_.zorvik,
                    heap_.libxml2, static_cast<double>(heap_.zorvik) / heap_.libxml2, "0.80");
        for (const auto& [name, ours] : fastest()) {
            const size_t at = name.find("_zorvik");
            if (at == std::string::npos) continue;
            std::string base = name;
            base.replace(at, 7, "_libxml2");
            if (!ran(base)) continue;
            const char* target = name.rfind("BM_EditThenQuery", 0) == 0 ? "1.20" : "1.00";
            std::printf("%-28s %12.1f %12.1f %7.2fx %8s\n", name.substr(3).c_str(), ours,
                        fastestOf(base), ours / fastestOf(base), target);
        }
        std::printf(
            "EditThenQuery baseline: the 20 queries without the edits; /0 SetAttribute, "
            "/1 CreateElement.\n");
    }

private:
    HeapFigures heap_;
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions interleaved: a change of load on the machine then falls on
    // both sides of a pair alike.
    fastest_runs::initialize(argc, argv,
                             {"--benchmark_repetitions=12", "--benchmark_min_time=0.1",
                              "--benchmark_enable_random_interleaving=true"});
    const HeapFigures heap = measureHeap();
    RatioReporter reporter(heap);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
