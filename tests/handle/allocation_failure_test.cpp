// Allocation failures swept over every allocation of loading, copying,
// editing and serializing through the handle functions: for each n the nth
// allocation fails (operator new in the library and in libxml2 alike). Each
// run either gives what a run without failure gives, or stops at a call that
// fails cleanly (code 1, no handle) and leaves the document as it was before
// that call; no run leaves a node or a block of memory behind.
#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_sweep.h"
#include "live_node_count.h"
#include "scratch_dir.h"
#include "zorvik/zorvik.h"
#include "zorvik/zorvik.hpp"

namespace {

using allocsweep::armed;

const char kDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cmd xmlns:p=\"urn:p\" id=\"7\"><a x=\"1\">text "
    "&amp; more</a><p:b p:y=\"2\"/><c><![CDATA[<raw>]]></c><!--note--><?pi data?><a x=\"3\"/>"
    "</cmd>";
// No reference to the entity: libxml2 2.9 loses a text node of an entity's
// content when memory runs out while it parses that content.
const char kValidated[] =
    "<!DOCTYPE cmd [<!ELEMENT cmd (a*)><!ELEMENT a (#PCDATA)><!ATTLIST a n CDATA #IMPLIED>"
    "<!ENTITY e \"entity\">]><cmd><a n=\"1\">text</a><a/></cmd>";
const unsigned char kAppData[] = {0, 1, '<', '/', 'c', 'm', 'd', '>'};

// What one run did, call by call. "state:" entries are the document's text
// after an edit, read without failures.
struct Transcript {
    std::vector<std::string> steps;
    bool failed = false;  // a call failed; the run stopped there
    bool clean = true;    // every failed call failed with code 1 and no handle
};

std::string bytes(const unsigned char* data, unsigned long size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The container of a document, or "none".
std::string containerOf(void* document) {
    unsigned int code = 9;
    const unsigned long size = GetXMLandAppDataBin(document, nullptr, 0, &code);
    if (code != 0) return "none";
    std::vector<unsigned char> buffer(size);
    GetXMLandAppDataBin(document, buffer.data(), size, &code);
    return code == 0 ? bytes(buffer.data(), size) : "none";
}

class Calls {
public:
    explicit Calls(Transcript& transcript) : t_(transcript) {}

    // A call that gives a handle; null with code 1 is a clean failure.
    void* handle(const std::string& what, const std::function<void*(unsigned int*)>& call) {
        unsigned int code = 99;
        void* result = armed([&] { return call(&code); });
        if (result == nullptr) return fail(what, code), nullptr;
        t_.steps.push_back(what + " code " + std::to_string(code));
        return result;
    }

    // A call that gives a code; 1 is a clean failure.
    bool code(const std::string& what, const std::function<unsigned int()>& call) {
        const unsigned int result = armed(call);
        if (result == 1) return fail(what, result), false;
        t_.steps.push_back(what + " code " + std::to_string(result));
        return true;
    }

    // A call that gives a size and a code; code 1 is a clean failure.
    bool size(const std::string& what, const std::function<unsigned long(unsigned int*)>& call,
              std::string shown = "") {
        unsigned int code = 99;
        const unsigned long result = armed([&] { return call(&code); });
        if (code == 1) return fail(what, code), false;
        t_.steps.push_back(what + " = " + std::to_string(result) + " code " + std::to_string(code) +
                           " " + shown);
        return true;
    }

    void note(const std::string& what) { t_.steps.push_back(what); }
    void state(void* document) { t_.steps.push_back("state: " + containerOf(document)); }

private:
    void fail(const std::string& what, unsigned int code) {
        t_.failed = true;
        if (code != 1) t_.clean = false;
        t_.steps.push_back(what + " failed with code " + std::to_string(code));
    }

    Transcript& t_;
};

void* loadUnarmed(const std::string& text) {
    unsigned int code = 9;
    void* document =
        CreateDocByBin(reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0, &code);
    EXPECT_NE(document, nullptr);
    return document;
}

struct Scenario {
    const char* name;
    std::function<void(Calls&)> run;
    // Only the library's own allocations fail: libxml2 2.9 does not survive
    // every failure of its own on this path.
    bool oursOnly = false;
    // libxml2 2.9 drops a DTD declaration without a word when a hash table
    // cannot be made: a load may then succeed with less. Such runs are only
    // held to clean codes and no leak.
    bool libxml2MayDrop = false;
};

std::vector<Scenario> scenarios(const std::string& file) {
    return {
        {"load a container",
         [](Calls& run) {
             std::string container = std::string(kDocument) + bytes(kAppData, sizeof kAppData);
             void* document = run.handle("CreateDocByBin", [&](unsigned int* code) {
                 return CreateDocByBin(reinterpret_cast<const unsigned char*>(container.data()),
                                       container.size(), 1, code);
             });
             if (document == nullptr) return;
             run.note(containerOf(document));
             DeleteDoc(document);
         }},
        // A version too long to be kept without an allocation of its own: the
        // probe's build and the loader's parse both refuse to go on without
        // it (the memory of the library's own that the copy needs).
        {"load a declaration that needs memory, as a container and as text",
         [](Calls& run) {
             const std::string text =
                 "<?xml version=\"1.0000000000000000000000000\"?><cmd><a>t</a></cmd>";
             const std::string container = text + bytes(kAppData, sizeof kAppData);
             for (const int kind : {1, 0}) {
                 const std::string& input = kind == 1 ? container : text;
                 void* document = run.handle("CreateDocByBin", [&](unsigned int* code) {
                     return CreateDocByBin(reinterpret_cast<const unsigned char*>(input.data()),
                                           input.size(), kind, code);
                 });
                 if (document == nullptr) return;
                 run.note(containerOf(document));
                 DeleteDoc(document);
             }
         },
         true},
        {"load a document validated against its DTD",
         [](Calls& run) {
             void* document = run.handle("CreateDocByBin", [](unsigned int* code) {
                 return CreateDocByBin(reinterpret_cast<const unsigned char*>(kValidated),
                                       sizeof kValidated - 1, 0, code);
             });
             if (document == nullptr) return;
             run.note(containerOf(document));
             DeleteDoc(document);
         },
         false, true},
        {"load a file and create a document",
         [file](Calls& run) {
             void* document = run.handle("CreateDocByFile", [&](unsigned int* code) {
                 return CreateDocByFile(file.c_str(), code);
             });
             if (document == nullptr) return;
             run.note(containerOf(document));
             DeleteDoc(document);
             void* created = run.handle("CreateNewDoc", [](unsigned int* code) {
                 return CreateNewDoc("cmd", "1.0", "UTF-8", code);
             });
             if (created == nullptr) return;
             run.note(containerOf(created));
             DeleteDoc(created);
         }},
        {"copy elements",
         [](Calls& run) {
             void* document = loadUnarmed(kDocument);
             run.state(document);
             void* root = run.handle("GetDocumentElement", [&](unsigned int* code) {
                 return GetDocumentElement(document, code);
             });
             void* child = nullptr;
             void* deep = nullptr;
             void* shallow = nullptr;
             void* appended = nullptr;
             if (root != nullptr)
                 child = run.handle("GetFirstChild",
                                    [&](unsigned int* code) { return GetFirstChild(root, code); });
             if (child != nullptr) {
                 deep = run.handle("CloneElement deep", [&](unsigned int* code) {
                     return CloneElement(child, 1, code);
                 });
                 run.state(document);
             }
             if (deep != nullptr) {
                 shallow = run.handle("CloneElement shallow", [&](unsigned int* code) {
                     return CloneElement(child, 0, code);
                 });
                 run.state(document);
             }
             // A failed append leaves the moved element out of its old place
             // (its handle still holds it): only a success is compared.
             if (shallow != nullptr) {
                 appended = run.handle("AppendChild", [&](unsigned int* code) {
                     return AppendChild(child, shallow, code);
                 });
                 if (appended != nullptr) run.state(document);
             }
             for (void* node : {appended, shallow, deep, child, root}) DeleteNode(node);
             DeleteDoc(document);
         }},
        {"edit a document",
         [](Calls& run) {
             void* document = loadUnarmed(kDocument);
             run.state(document);
             std::vector<void*> handles;
             auto keep = [&handles](void* node) {
                 handles.push_back(node);
                 return node;
             };
             void* root = keep(run.handle("GetDocumentElement", [&](unsigned int* code) {
                 return GetDocumentElement(document, code);
             }));
             void* added = nullptr;
             void* first = nullptr;
             bool going = root != nullptr;
             if (going) {
                 added = keep(run.handle("CreateElementWithValue", [&](unsigned int* code) {
                     return CreateElementWithValue(root, "n", "value", nullptr, 0, code);
                 }));
                 going = added != nullptr;
                 run.state(document);
             }
             if (going) {
                 going = run.code("SetAttribute", [&] { return SetAttribute(root, "k", "v"); });
                 run.state(document);
             }
             if (going) {
                 going = run.code("SetElementValue CDATA",
                                  [&] { return SetElementValue(added, "<cd>", 1); });
                 run.state(document);
             }
             if (going) {
                 going = run.code("RemoveAttribute", [&] { return RemoveAttribute(root, "id"); });
                 run.state(document);
             }
             if (going) {
                 first = keep(run.handle("GetFirstChild", [&](unsigned int* code) {
                     return GetFirstChild(root, code);
                 }));
                 going = first != nullptr;
             }
             if (going) {
                 void* replacement = keep(run.handle("CreateElement", [&](unsigned int* code) {
                     return CreateElement(root, "p:r", "urn:p", code);
                 }));
                 going = replacement != nullptr;
                 run.state(document);
                 if (going) {
                     going = keep(run.handle("ReplaceChild", [&](unsigned int* code) {
                                 return ReplaceChild(root, replacement, first, code);
                             })) != nullptr;
                 }
                 // As for an append, a failed replacement is not undone.
                 if (going) run.state(document);
             }
             if (going) {
                 going = run.code("RemoveElement", [&] { return RemoveElement(added); });
                 run.state(document);
             }
             for (void* node : handles) DeleteNode(node);
             DeleteDoc(document);
         }},
        {"select nodes",
         [](Calls& run) {
             void* document = loadUnarmed(kDocument);
             unsigned long count = 0;
             for (const char* expression :
                  {"//a | //@x | p:b", "a", "@id",
                   "//*[contains(., 'x') or @id][last()]/preceding::node() | id('x y')"}) {
                 if (!run.code(std::string("SelectNodes count ") + expression, [&] {
                         return SelectNodes(document, expression, nullptr, 0, &count);
                     }))
                     break;
                 std::vector<void*> selected(count, nullptr);
                 const bool filled = run.code(std::string("SelectNodes ") + expression, [&] {
                     return SelectNodes(document, expression, selected.data(), count, &count);
                 });
                 for (void* node : selected) DeleteNode(node);
                 if (!filled) break;
                 run.note("selected " + std::to_string(count));
             }
             DeleteDoc(document);
         }},
        {"serialize a document",
         [file](Calls& run) {
             void* document = loadUnarmed(kDocument);
             SetAppData(document, kAppData, sizeof kAppData);
             unsigned long size = 0;
             if (run.size("GetXMLandAppDataBin size", [&](unsigned int* code) {
                     return size = GetXMLandAppDataBin(document, nullptr, 0, code);
                 })) {
                 std::vector<unsigned char> buffer(size);
                 run.size(
                     "GetXMLandAppDataBin",
                     [&](unsigned int* code) {
                         return GetXMLandAppDataBin(document, buffer.data(), size, code);
                     },
                     bytes(buffer.data(), size));
             }
             std::vector<char> text(4096);
             run.size("GetXMLTextData", [&](unsigned int* code) {
                 return GetXMLTextData(document, text.data(), text.size(), code);
             });
             run.note(text.data());
             const std::string saved = file + ".saved";
             if (run.code("Save", [&] { return Save(document, saved.c_str()); })) {
                 std::ifstream in(saved);
                 std::stringstream contents;
                 contents << in.rdbuf();
                 run.note(contents.str());
             }
             DeleteDoc(document);
         }},
    };
}

// libxml2 and the log call set up what they keep for the process on first
// use (error state, settings): a run of each path before the sweep.
void warmUp(const std::vector<Scenario>& all) {
    unsigned int code = 0;
    const char broken[] = "<cmd><a></cmd>";
    EXPECT_EQ(
        CreateDocByBin(reinterpret_cast<const unsigned char*>(broken), sizeof broken - 1, 0, &code),
        nullptr);
    void* document = loadUnarmed(kDocument);
    unsigned long count = 0;
    EXPECT_NE(SelectNodes(document, "//[", nullptr, 0, &count), 0u);
    DeleteDoc(document);
    for (const Scenario& scenario : all) {
        Transcript ignored;
        Calls run(ignored);
        scenario.run(run);
    }
}

// What is wrong with a swept run, or "" when nothing is.
std::string verdict(const Transcript& run, const Transcript& reference) {
    if (!run.failed) return run.steps == reference.steps ? "" : "differs without a failure";
    if (!run.clean) return "a call failed with a code other than 1";
    // The run matches the reference up to the failed call.
    size_t failedAt = 0;
    while (failedAt < run.steps.size() && failedAt < reference.steps.size() &&
           run.steps[failedAt] == reference.steps[failedAt])
        ++failedAt;
    const std::string& failedStep = run.steps[std::min(failedAt, run.steps.size() - 1)];
    if (failedStep.find(" failed with code ") == std::string::npos)
        return "differs before any failure at: " + failedStep;
    // After a failed edit the document is as the previous state shows.
    if (failedAt + 1 < run.steps.size() && run.steps[failedAt + 1].rfind("state: ", 0) == 0) {
        std::string before;
        for (size_t i = 0; i < failedAt; ++i) {
            if (reference.steps[i].rfind("state: ", 0) == 0) before = reference.steps[i];
        }
        if (run.steps[failedAt + 1] != before) return "the failed call changed the document";
    }
    return "";
}

class AllocationFailure : public ::testing::Test {
protected:
    ScratchDir scratch_;
};

TEST_F(AllocationFailure, EveryAllocationOfEveryPath) {
    const std::string file = scratch_.path() + "/document.xml";
    std::ofstream(file) << kDocument;
    const std::vector<Scenario> all = scenarios(file);
    warmUp(all);
    for (const Scenario& scenario : all) {
        Transcript reference;
        {
            Calls run(reference);
            allocsweep::arm(0, !scenario.oursOnly);
            scenario.run(run);
            allocsweep::disarm();
        }
        ASSERT_FALSE(reference.failed) << scenario.name << ": " << reference.steps.back();
        const long allocations = allocsweep::armedAllocations();
        ASSERT_GT(allocations, 0) << scenario.name;
        long failures = 0;
        // Each swept run is followed by one without failure, which builds again
        // what a failure made the library drop (a cached setting): what stays
        // above the count before is what the failure leaked.
        auto cleanRun = [&scenario] {
            Transcript ignored;
            Calls calls(ignored);
            scenario.run(calls);
        };
        cleanRun();
        for (long n = 1;; ++n) {
            std::string problem;
            problem.reserve(4096);
            xmlResetLastError();  // libxml2 keeps the last error's message for the thread
            const long nodesBefore = livenodes::liveNodes();
            const long blocksBefore = allocsweep::liveObjectBlocks();
            const long libxml2Before = allocsweep::liveLibxml2Blocks();
            bool reached = false;
            {
                Transcript swept;
                Calls run(swept);
                allocsweep::arm(n, !scenario.oursOnly);
                scenario.run(run);
                reached = allocsweep::injected();
                allocsweep::disarm();
                if (swept.failed) ++failures;
                problem = verdict(swept, reference);
                if (scenario.libxml2MayDrop && problem == "differs without a failure")
                    problem.clear();
                if (!problem.empty() && !swept.steps.empty()) problem += " / " + swept.steps.back();
            }
            cleanRun();
            xmlResetLastError();
            const long nodesAfter = livenodes::liveNodes();
            const long blocksAfter = allocsweep::liveObjectBlocks();
            const long libxml2After = allocsweep::liveLibxml2Blocks();
            ASSERT_EQ(problem, "") << scenario.name << ": allocation " << n;
            ASSERT_EQ(nodesAfter, nodesBefore) << scenario.name << ": allocation " << n;
            ASSERT_EQ(blocksAfter, blocksBefore) << scenario.name << ": allocation " << n;
            ASSERT_EQ(libxml2After, libxml2Before) << scenario.name << ": allocation " << n;
            if (!reached) break;
        }
        EXPECT_GT(failures, 0) << scenario.name;
        std::printf("%s: %ld allocations, %ld runs stopped by a failure\n", scenario.name,
                    allocations, failures);
    }
}

}  // namespace
