// The traverser at 1,000 and 10,000 elements, each beside raw libxml2 doing
// the same work in the same run:
//   Build: a document built by zvModifyNode ZV_OP_ADD_CHILD, each record an
//          element with two attributes and one child, vs xmlNewChild and
//          xmlNewProp on a libxml2 tree;
//   Read:  zvReadNode of the whole subtree vs a walk of libxml2's tree that
//          copies the same names, values and attributes.
// Prints, after the usual table, the microseconds per element at both sizes, their
// ratio (linear work gives about 1) and each side's ratio to libxml2.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "zorvik/zv_traverser.h"

namespace {

// libxml2 takes its strings as unsigned char; this changes only the pointer type and copies
// nothing.
const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// PerElementReporter::Finalize looks up 1000 and 10000 as literal keys, so a size changed here
// must be changed there too, or its column prints as zero.
const long kSizes[] = {1000, 10000};

// An element with two attributes and one child: two elements a record.
struct UnitRecord {
    zvattr_t attrs[2];
    zvnodeinfo_t child;
    zvnodeinfo_t info;

    // Zeroing first leaves the fields not set below, such as the child's attributes and children,
    // null or 0. info then points at this object's own attrs and child, so a copied UnitRecord
    // would still refer to the original. The casts only satisfy the field types: the texts are
    // literals and must not be written to.
    UnitRecord() {
        std::memset(this, 0, sizeof *this);
        attrs[0] = {const_cast<char*>("id"), const_cast<char*>("17")};
        attrs[1] = {const_cast<char*>("mode"), const_cast<char*>("fast")};
        child.name = const_cast<char*>("param");
        child.value = const_cast<char*>("value");
        info.name = const_cast<char*>("item");
        info.value = const_cast<char*>("text");
        info.nattrs = 2;
        info.attrs = attrs;
        info.nchildren = 1;
        info.children = &child;
    }
};

// Each call adds one record of two elements, hence the step of 2: for 1000 elements the loop makes
// 500 calls. The root is not counted.
void buildWithZorvik(benchmark::State& state) {
    const long elements = state.range(0);
    UnitRecord unit;
    for (auto _ : state) {
        // Creating and closing the document stay outside the clock, so the figure covers the
        // additions alone. Each iteration starts from an empty root, otherwise the tree would keep
        // growing from one iteration to the next.
        state.PauseTiming();
        CZvDocument* doc = nullptr;
        CZvTraverser* root = nullptr;
        zvCreateDoc(&doc, &root, nullptr, nullptr, 0, "cmd");
        state.ResumeTiming();
        for (long i = 0; i < elements; i += 2) {
            if (zvModifyNode(root, &unit.info, ZV_OP_ADD_CHILD) == nullptr) {
                state.SkipWithError("zvModifyNode failed");
                break;
            }
        }
        state.PauseTiming();
        zvCloseDoc(doc);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * elements);
}

// Must build the same tree as UnitRecord describes, with the same names and texts, or the
// comparison loses its meaning.
void buildWithLibxml2(benchmark::State& state) {
    const long elements = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        xmlDocPtr doc = xmlNewDoc(X("1.0"));
        xmlNodePtr root = xmlNewDocNode(doc, nullptr, X("cmd"), nullptr);
        // Attaching the root to the document is what lets xmlFreeDoc release the whole tree below.
        xmlDocSetRootElement(doc, root);
        state.ResumeTiming();
        for (long i = 0; i < elements; i += 2) {
            // libxml2 keeps a pointer to a parent's last child, so appending does not walk the
            // earlier records.
            xmlNodePtr item = xmlNewChild(root, nullptr, X("item"), X("text"));
            xmlNewProp(item, X("id"), X("17"));
            xmlNewProp(item, X("mode"), X("fast"));
            xmlNewChild(item, nullptr, X("param"), X("value"));
        }
        state.PauseTiming();
        xmlFreeDoc(doc);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * elements);
}

// The serialized container of a document built as above.
std::string containerOf(long elements) {
    CZvDocument* doc = nullptr;
    CZvTraverser* root = nullptr;
    zvCreateDoc(&doc, &root, nullptr, nullptr, 0, "cmd");
    UnitRecord unit;
    for (long i = 0; i < elements; i += 2) zvModifyNode(root, &unit.info, ZV_OP_ADD_CHILD);
    const unsigned char* bytes = nullptr;
    unsigned long size = 0;
    zvSerializeDoc(doc, nullptr, &bytes, &size, ZV_SER_XML | ZV_SER_BUFFER);
    // Copied by explicit size, and before zvCloseDoc, so the result does not depend on how long
    // bytes stays valid.
    std::string text(reinterpret_cast<const char*>(bytes), size);
    zvCloseDoc(doc);
    return text;
}

// The container is made once, but each iteration opens a new document from it, so no read can
// profit from an earlier one. Opening and closing are not timed; zvReadNode is.
void readWithZorvik(benchmark::State& state) {
    const std::string container = containerOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CZvDocument* doc = nullptr;
        CZvTraverser* root = nullptr;
        zvCreateDoc(&doc, &root, nullptr, reinterpret_cast<const unsigned char*>(container.data()),
                    container.size(), nullptr);
        state.ResumeTiming();
        const zvnodeinfo_t* info = nullptr;
        if (zvReadNode(root, &info) != 0) state.SkipWithError("zvReadNode failed");
        benchmark::DoNotOptimize(info);
        state.PauseTiming();
        zvCloseDoc(doc);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same copy out of libxml2's tree, with an explicit stack.
zvnodeinfo_t* copyTree(xmlNodePtr top) {
    zvnodeinfo_t* result = static_cast<zvnodeinfo_t*>(std::calloc(1, sizeof(zvnodeinfo_t)));
    std::vector<std::pair<xmlNodePtr, zvnodeinfo_t*> > pending{{top, result}};
    while (!pending.empty()) {
        // The pair is copied out, not referenced, because pop_back destroys the entry.
        auto [node, info] = pending.back();
        pending.pop_back();
        info->name = strdup(reinterpret_cast<const char*>(node->name));
        xmlChar* text = nullptr;
        // Stops at the first text child: for an item holding "text" and then a param element, the
        // value is "text", without the param's own text.
        for (xmlNodePtr c = node->children; c != nullptr && text == nullptr; c = c->next)
            if (c->type == XML_TEXT_NODE) text = xmlNodeGetContent(c);
        // An element without text gets an allocated empty string, so value is not left null.
        info->value = strdup(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        // xmlNodeGetContent returns a copy that belongs to the caller and goes back through
        // xmlFree; the record keeps its own strdup copy.
        xmlFree(text);
        unsigned long nattrs = 0;
        // The attributes are a linked list without a count, so a first pass sizes the array and a
        // second fills it.
        for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) ++nattrs;
        if (nattrs != 0) {
            info->attrs = static_cast<zvattr_t*>(std::calloc(nattrs, sizeof(zvattr_t)));
            info->nattrs = nattrs;
            unsigned long i = 0;
            for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next, ++i) {
                // The cast works because libxml2's attribute and node structures begin with the
                // same fields.
                xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
                info->attrs[i].name = strdup(reinterpret_cast<const char*>(a->name));
                info->attrs[i].value = strdup(reinterpret_cast<const char*>(value));
                xmlFree(value);
            }
        }
        // Counts elements only, as the loop below does, so i ends at nchildren. An item has a text
        // node and a param, which gives 1.
        const unsigned long nchildren = xmlChildElementCount(node);
        if (nchildren != 0) {
            // Allocated once at full size and never grown, so the slot addresses put on the stack
            // stay valid.
            info->children =
                static_cast<zvnodeinfo_t*>(std::calloc(nchildren, sizeof(zvnodeinfo_t)));
            info->nchildren = nchildren;
            unsigned long i = 0;
            for (xmlNodePtr c = xmlFirstElementChild(node); c != nullptr;
                 c = xmlNextElementSibling(c))
                pending.emplace_back(c, &info->children[i++]);
        }
    }
    return result;
}

void readWithLibxml2(benchmark::State& state) {
    const std::string container = containerOf(state.range(0));
    // 6 is the length of "</cmd>": if the last such tag starts at offset 100, the parser gets 106
    // bytes and sees nothing the container holds after the root element.
    const size_t xmlSize = container.rfind("</cmd>") + 6;
    xmlDocPtr doc = xmlReadMemory(container.data(), static_cast<int>(xmlSize), nullptr, nullptr,
                                  XML_PARSE_NOBLANKS | XML_PARSE_NONET);
    // The parse is done once, outside the loop; the timed part is the walk and its copies, and
    // freeing the copy is left out.
    for (auto _ : state) {
        zvnodeinfo_t* info = copyTree(xmlDocGetRootElement(doc));
        benchmark::DoNotOptimize(info);
        state.PauseTiming();
        free_nodeinfo(info);
        state.ResumeTiming();
    }
    xmlFreeDoc(doc);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

using Run = benchmark::BenchmarkReporter::Run;

// After the table: microseconds per element for each work at each size.
class PerElementReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Of the aggregates, only the "min" one registered in main is kept. A failed run
            // leaves no entry and so prints as zero.
            if (run.error_occurred || run.run_type != Run::RT_Aggregate ||
                run.aggregate_name != "min")
                continue;
            const std::string& name = run.run_name.function_name;
            const long elements = std::atol(run.run_name.args.c_str());
            // The adjusted time is for one iteration, in the unit set in main: 500 microseconds
            // for 1000 elements is stored as 0.5.
            if (elements > 0) perElement_[name][elements] = run.GetAdjustedRealTime() / elements;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-16s %14s %14s %12s %14s\n", "work", "us/elem 1000", "us/elem 10000",
                    "10000/1000", "vs libxml2");
        for (const char* work : {"Build", "Read"}) {
            for (const char* side : {"zorvik", "libxml2"}) {
                const std::string name = std::string(work) + "/" + side;
                // Looking up a missing name or size inserts zeros. Adding a key to a std::map does
                // not move the others, so this reference survives the next lookup.
                auto& at = perElement_[name];
                auto& raw = perElement_[std::string(work) + "/libxml2"];
                const double small = at[1000];
                const double large = at[10000];
                // The growth ratio compares the two sizes: 0.50 and 0.60 give 1.20x. The last
                // column compares the sides at 10,000 elements, so libxml2's own rows show 1.0x. A
                // ratio without a measured divisor prints as -1.
                std::printf("%-16s %14.2f %14.2f %11.2fx %13.1fx\n", name.c_str(), small, large,
                            small > 0 ? large / small : -1,
                            raw[10000] > 0 ? large / raw[10000] : -1);
            }
        }
        std::printf("\nlinear: the time per element at 10,000 is at most 1.5x that at 1,000.\n");
    }

private:
    // Benchmark name, such as "Read/zorvik", then element count, to microseconds per element.
    std::map<std::string, std::map<long, double> > perElement_;
};

// Receives one time per repetition and needs at least one, since it dereferences the result. The
// minimum is the figure least disturbed by other load.
double fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

}  // namespace

int main(int argc, char** argv) {
    xmlInitParser();
    // Only failures are logged: the log call's routing is not what is measured.
    setenv("TARSEL_QV_FLEETKIT_COMLIB_LOGGING", "e,/dev/null", 0);
    // Finalize puts these names together again from work and side, so both places must spell them
    // alike.
    const std::pair<const char*, void (*)(benchmark::State&)> works[] = {
        {"Build/zorvik", buildWithZorvik},
        {"Build/libxml2", buildWithLibxml2},
        {"Read/zorvik", readWithZorvik},
        {"Read/libxml2", readWithLibxml2}};
    for (const auto& [name, work] : works) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, work);
        // Each size becomes a run of its own, and reaches the function as state.range(0).
        for (long size : kSizes) b->Arg(size);
        // The reporter's "us" columns rest on this unit, and its filter on the statistic's name
        // "min".
        b->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->ComputeStatistics("min", fastest);
    }
    benchmark::Initialize(&argc, argv);
    PerElementReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
