// Element handles beside raw libxml2 on the same text in the same run:
//   Children/N:   on an element with N children, GetAllChildElements (both
//                 calls, every handle freed), a GetNextSibling walk over all
//                 children, and GetLastChild; against libxml2's element-child
//                 walks. Linear: the time per child stays flat from 10,000 to
//                 100,000 children.
//   Select1MB:    SelectNodes of //item[@id='x5000'] on a 1 MB document, the
//                 size query (one call of the two-call protocol), against
//                 xmlXPathEval of the same expression on libxml2's tree.
//   AfterEdit:    SelectNodesInElement on a 10,000-element document right
//                 after a SetAttribute, against the same query without the edit.
// Prints, after the usual table, each ratio with its target.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fastest_runs.h"
#include "zorvik/zorvik.hpp"

namespace {

// No white space between the elements, so the root has exactly `children` child nodes, all of them
// elements: 3 gives <cmd><c/><c/><c/></cmd>.
std::string wideDocument(int children) {
    std::string text = "<cmd>";
    for (int i = 0; i < children; ++i) text += "<c/>";
    return text + "</cmd>";
}

// About `bytes` of items with ids x0, x1, ...; the count of items made.
std::string itemDocument(size_t bytes, int* items) {
    std::string text = "<cmd>";
    int i = 0;
    // Stops at the first item that reaches the size, so the text passes it by less than one item
    // plus the end tag. At 1 MB an item takes at most 69 bytes, which gives over 15,000 items,
    // enough for the id x5000 that the queries look for.
    while (text.size() < bytes) {
        text += "<item id=\"x" + std::to_string(i) + "\"><name>item " + std::to_string(i) +
                "</name><value>" + std::to_string(i * 7) + "</value></item>";
        ++i;
    }
    // Ids start at 0, so i is now the count and the last id is one less. Callers with no use for
    // the count pass null.
    if (items != nullptr) *items = i;
    return text + "</cmd>";
}

// The kind is 0 here, where the container benchmarks pass 1: the text is XML alone with no
// application data behind it. The caller releases the result with DeleteDoc.
void* loadOurs(const std::string& text) {
    unsigned int code = 0;
    return CreateDocByBin(reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0,
                          &code);
}

xmlDocPtr loadLibxml2(const std::string& text) {
    return xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOBLANKS);
}

// ---- children

void BM_AllChildren_zorvik(benchmark::State& state) {
    void* doc = loadOurs(wideDocument(static_cast<int>(state.range(0))));
    unsigned int code = 0;
    void* root = GetDocumentElement(doc, &code);
    // Kept outside the loop so that its capacity survives; after the first iteration resize
    // allocates nothing and the time is that of the library calls.
    std::vector<void*> handles;
    for (auto _ : state) {
        unsigned long count = 0;
        // First call of the protocol: with no buffer it returns the number of handles, which sizes
        // the array for the second call.
        const unsigned long n = GetAllChildElements(root, nullptr, 0, &count, &code);
        handles.resize(n);
        GetAllChildElements(root, handles.data(), n, &count, &code);
        // Each handle filled in belongs to the caller. Freeing them is timed, being part of what a
        // real caller pays.
        for (void* handle : handles) DeleteNode(handle);
    }
    // One item is one child, so the table's rate can be compared between 10,000 and 100,000
    // children.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    DeleteNode(root);
    DeleteDoc(doc);
}

void BM_AllChildren_libxml2(benchmark::State& state) {
    xmlDocPtr doc = loadLibxml2(wideDocument(static_cast<int>(state.range(0))));
    xmlNodePtr root = xmlDocGetRootElement(doc);
    std::vector<xmlNodePtr> nodes;
    for (auto _ : state) {
        // clear keeps the capacity, matching the reused array of the zorvik side. The pointers
        // belong to the tree, so there is nothing to free here.
        nodes.clear();
        for (xmlNodePtr child = xmlFirstElementChild(root); child != nullptr;
             child = xmlNextElementSibling(child))
            nodes.push_back(child);
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    xmlFreeDoc(doc);
}

void BM_SiblingWalk_zorvik(benchmark::State& state) {
    void* doc = loadOurs(wideDocument(static_cast<int>(state.range(0))));
    unsigned int code = 0;
    void* root = GetDocumentElement(doc, &code);
    for (auto _ : state) {
        void* at = GetFirstChild(root, &code);
        while (at != nullptr) {
            // The next handle must be fetched before this one is deleted, because the walk
            // continues from it. With N children this runs N times, and the last call returns null
            // and ends the loop.
            void* next = GetNextSibling(at, &code);
            DeleteNode(at);
            at = next;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    DeleteNode(root);
    DeleteDoc(doc);
}

void BM_SiblingWalk_libxml2(benchmark::State& state) {
    xmlDocPtr doc = loadLibxml2(wideDocument(static_cast<int>(state.range(0))));
    xmlNodePtr root = xmlDocGetRootElement(doc);
    for (auto _ : state) {
        for (xmlNodePtr at = xmlFirstElementChild(root); at != nullptr;
             at = xmlNextElementSibling(at))
            benchmark::DoNotOptimize(at);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    xmlFreeDoc(doc);
}

void BM_LastChild_zorvik(benchmark::State& state) {
    void* doc = loadOurs(wideDocument(static_cast<int>(state.range(0))));
    unsigned int code = 0;
    void* root = GetDocumentElement(doc, &code);
    // Each call yields a new handle, so the time covers making and freeing one. No item count is
    // set: the cost should not depend on N, which Finalize checks by comparing the two sizes
    // directly.
    for (auto _ : state) DeleteNode(GetLastChild(root, &code));
    DeleteNode(root);
    DeleteDoc(doc);
}

void BM_LastChild_libxml2(benchmark::State& state) {
    xmlDocPtr doc = loadLibxml2(wideDocument(static_cast<int>(state.range(0))));
    xmlNodePtr root = xmlDocGetRootElement(doc);
    for (auto _ : state) benchmark::DoNotOptimize(xmlLastElementChild(root));
    xmlFreeDoc(doc);
}

// ---- XPath

const char kQuery[] = "//item[@id='x5000']";

void BM_Select1MB_zorvik(benchmark::State& state) {
    void* doc = loadOurs(itemDocument(1 << 20, nullptr));
    for (auto _ : state) {
        unsigned long n = 0;
        // With a null buffer only the count comes back, in n. Ids are unique, so anything but one
        // match means the query or the document is wrong and the time is worthless.
        if (SelectNodes(doc, kQuery, nullptr, 0, &n) != 0 || n != 1)
            state.SkipWithError("no match");
    }
    DeleteDoc(doc);
}

void BM_Select1MB_libxml2(benchmark::State& state) {
    xmlDocPtr doc = loadLibxml2(itemDocument(1 << 20, nullptr));
    // One context serves all iterations, so its setup is not timed; xmlXPathEval still compiles
    // the expression anew each time.
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    for (auto _ : state) {
        xmlXPathObjectPtr result = xmlXPathEval(reinterpret_cast<const xmlChar*>(kQuery), context);
        // The order matters: an evaluation error gives a null result, and an empty match may have
        // no node set, so each pointer is tested before it is followed.
        if (result == nullptr || result->nodesetval == nullptr || result->nodesetval->nodeNr != 1)
            state.SkipWithError("no match");
        // Frees the result and its node list, not the nodes, which stay with the document.
        xmlXPathFreeObject(result);
    }
    // The context refers to the document, so it goes first.
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
}

// A query after an edit against the same without it; range(0) picks the
// expression: 0 a child step answered on the tree, 1 a predicate for libxml2.
const char* const kAfterEditQueries[] = {"item", "item[@id='x5']"};

// Both variants run this same body on a zorvik document; only the edit differs, so their ratio
// shows what a change costs the query that follows, together with the SetAttribute call itself.
void afterEdit(benchmark::State& state, bool edit) {
    int items = 0;
    std::string text = "<cmd>";
    for (items = 0; items < 10000; ++items) text += "<item id=\"x" + std::to_string(items) + "\"/>";
    void* doc = loadOurs(text + "</cmd>");
    unsigned int code = 0;
    void* root = GetDocumentElement(doc, &code);
    void* first = GetFirstChild(root, &code);
    // range(0) is an index into the array, so only the arguments 0 and 1 registered below are
    // valid.
    const char* query = kAfterEditQueries[state.range(0)];
    int round = 0;
    for (auto _ : state) {
        // The value alternates, "a" in round 1 and "b" in round 2, so that every call really
        // changes the document. Neither query reads the attribute k, so the matches stay the same
        // with and without the edit.
        if (edit) SetAttribute(first, "k", (++round & 1) != 0 ? "a" : "b");
        unsigned long n = 0;
        if (SelectNodesInElement(root, query, nullptr, 0, &n) != 0) state.SkipWithError("no match");
    }
    DeleteNode(first);
    DeleteNode(root);
    DeleteDoc(doc);
}

void BM_AfterEdit_zorvik(benchmark::State& state) { afterEdit(state, true); }
// Named _libxml2 only so that Finalize pairs it with the function above; it calls zorvik, not
// libxml2.
void BM_AfterEdit_libxml2(benchmark::State& state) { afterEdit(state, false); }  // the baseline

// The argument becomes part of the name, as in "BM_AllChildren_zorvik/10000". Finalize spells out
// these names, so other sizes need a change there as well.
BENCHMARK(BM_AllChildren_zorvik)->Arg(10000)->Arg(100000);
BENCHMARK(BM_AllChildren_libxml2)->Arg(10000)->Arg(100000);
BENCHMARK(BM_SiblingWalk_zorvik)->Arg(10000)->Arg(100000);
BENCHMARK(BM_SiblingWalk_libxml2)->Arg(10000)->Arg(100000);
BENCHMARK(BM_LastChild_zorvik)->Arg(10000)->Arg(100000);
BENCHMARK(BM_LastChild_libxml2)->Arg(10000)->Arg(100000);
BENCHMARK(BM_Select1MB_zorvik);
BENCHMARK(BM_Select1MB_libxml2);
BENCHMARK(BM_AfterEdit_zorvik)->Arg(0)->Arg(1);
BENCHMARK(BM_AfterEdit_libxml2)->Arg(0)->Arg(1);

// Prints each zorvik/baseline pair with its ratio, from the fastest of the
// repetitions (the one least disturbed by other load); pin it to one core.
class RatioReporter : public fastest_runs::Reporter {
public:
    RatioReporter() : Reporter(Clock::Real) {}

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %12s %12s %8s %8s\n", "pair", "zorvik", "baseline", "ratio", "target");
        for (const auto& [name, ours] : fastest()) {
            const size_t at = name.find("_zorvik");
            if (at == std::string::npos) continue;
            std::string base = name;
            base.replace(at, 7, "_libxml2");
            if (!ran(base)) continue;
            const double ratio = ours / fastestOf(base);
            const char* target = name.rfind("BM_Select1MB", 0) == 0   ? "1.10"
                                 : name.rfind("BM_AfterEdit", 0) == 0 ? "2.00"
                                                                      : "-";
            std::printf("%-28s %12.1f %12.1f %7.2fx %8s\n", name.substr(3).c_str(), ours,
                        fastestOf(base), ratio, target);
        }
        // Linear: the cost per child at 100,000 children against that at 10,000,
        // beside libxml2's own (the caches make a larger tree dearer per node).
        for (const char* walk : {"BM_AllChildren_zorvik", "BM_SiblingWalk_zorvik",
                                 "BM_AllChildren_libxml2", "BM_SiblingWalk_libxml2"}) {
            const std::string small = std::string(walk) + "/10000";
            const std::string large = std::string(walk) + "/100000";
            if (ran(small) && ran(large))
                std::printf("%-28s per child at 100,000 / at 10,000: %.2f (linear: about 1)\n",
                            walk + 3, (fastestOf(large) / 100000) / (fastestOf(small) / 10000));
        }
        const std::string small = "BM_LastChild_zorvik/10000";
        const std::string large = "BM_LastChild_zorvik/100000";
        if (ran(small) && ran(large))
            std::printf("%-28s per call at 100,000 / at 10,000: %.2f (independent of N: about 1)\n",
                        "LastChild_zorvik", fastestOf(large) / fastestOf(small));
        std::printf(
            "AfterEdit baseline: the same query without the edit; /0 \"item\", "
            "/1 \"item[@id='x5']\".\n");
    }
};

}  // namespace

int main(int argc, char** argv) {
    fastest_runs::initialize(argc, argv, {"--benchmark_repetitions=5", "--benchmark_min_time=0.1"});
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
