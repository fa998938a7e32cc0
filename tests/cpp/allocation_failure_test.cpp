// Allocation failures swept over the C++ interface's everyday tasks: for
// each n the nth allocation of operator new fails, in the interface and in
// the library alike (libxml2's own allocations are left alone: its XPath
// evaluation does not survive every one of them failing). Each run either gives what a run without
// failure gives, or ends in zorvik::error or std::bad_alloc; no run leaves a
// node or a block of memory behind, and a subtree built from a record is in
// the tree whole or not at all.
#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "allocation_sweep.h"
#include "live_node_count.h"
#include "zorvik/document.hpp"

namespace {

using zorvik::Document;
using zorvik::Element;

const char kContainer[] =
    "<cmd xmlns:p=\"urn:p\"><item id=\"a\" p:k=\"1\">one</item><item id=\"b\">two</item></cmd>"
    "DATA";

struct Task {
    const char* name;
    // The task's outcome as text; it runs armed from start to end.
    std::function<std::string()> run;
};

std::vector<Task> tasks() {
    return {
        {"read every item's id",
         [] {
             const Document doc = Document::from_container(kContainer, sizeof kContainer - 1);
             std::string out;
             for (const auto& item : doc.select("//item")) out += *item.attribute("id") + ",";
             return out;
         }},
        {"change a value, write the container",
         [] {
             Document doc = Document::from_container(kContainer, sizeof kContainer - 1);
             doc.select("//item[@id='b']").at(0).set_value("2");
             const std::vector<unsigned char> bytes = doc.container();
             return std::string(bytes.begin(), bytes.end());
         }},
        {"build a document with data",
         [] {
             Document doc = Document::create("cmd");
             doc.root().append_child("copies", "2").set_attribute("unit", "sheets");
             doc.set_app_data(std::string_view("\x01\x02", 2));
             const std::vector<unsigned char> bytes = doc.container();
             return std::string(bytes.begin(), bytes.end());
         }},
        {"copies, removal and values outliving the document",
         [] {
             std::vector<Element> kept;
             zorvik::Attributes attributes;
             {
                 const Document doc = Document::from_container(kContainer, sizeof kContainer - 1);
                 for (const auto& item : doc.select("//item")) kept.push_back(item);
                 kept.push_back(kept.front());
                 kept.front().remove();
                 attributes = kept.back().attributes();
             }
             std::string out;
             for (const Element& e : kept) out += e.text() + ",";
             for (const auto& a : attributes) out += a.name() + "=" + a.value() + ",";
             return out;
         }},
        {"read a record and build it again",
         [] {
             const Document doc = Document::from_container(kContainer, sizeof kContainer - 1);
             const zorvik::Record record = doc.root().read_record();
             Document copy = Document::create("cmd");
             copy.root().append_record(record.children.at(0));
             return copy.xml();
         }},
        {"an XPath value",
         [] {
             const Document doc = Document::from_container(kContainer, sizeof kContainer - 1);
             return doc.evaluate("concat(//item[1], '-', count(//item))").text;
         }},
    };
}

// A task's outcome, or how it failed.
std::string outcome(const Task& task) {
    try {
        return "ok " + task.run();
    } catch (const zorvik::error&) {
        return "zorvik::error";
    } catch (const std::bad_alloc&) {
        return "bad_alloc";
    }
}

// libxml2 and the log call set up what they keep for the process on first
// use (error state, settings, the first evaluation under the named lock): a
// failed load, a failed query and a query first.
void warmUp() {
    std::error_code ec;
    Document::from_xml("<cmd><a></cmd>", ec);
    const Document doc = Document::from_xml("<cmd><a/></cmd>");
    doc.select("//[", ec);
    doc.select("//a");
}

TEST(CppAllocationFailure, EveryAllocationOfEveryTask) {
    warmUp();
    for (const Task& task : tasks()) {
        SCOPED_TRACE(task.name);
        // Warm up: settings and caches made at the first run stay.
        allocsweep::arm(0, false);
        const std::string reference = allocsweep::armed([&] { return outcome(task); });
        allocsweep::disarm();
        ASSERT_EQ(reference.rfind("ok ", 0), 0U) << reference;
        outcome(task);
        long failures = 0;
        for (long n = 1;; ++n) {
            std::string result;
            result.reserve(4096);
            xmlResetLastError();
            const long nodesBefore = livenodes::liveNodes();
            const long blocksBefore = allocsweep::liveObjectBlocks();
            const long libxml2Before = allocsweep::liveLibxml2Blocks();
            allocsweep::arm(n, false);
            result = allocsweep::armed([&] { return outcome(task); });
            const bool reached = allocsweep::injected();
            allocsweep::disarm();
            // A run that rebuilds what a failure made the library drop.
            outcome(task);
            xmlResetLastError();
            if (result != reference) {
                ++failures;
                ASSERT_TRUE(result == "zorvik::error" || result == "bad_alloc")
                    << "allocation " << n << ": " << result;
            }
            ASSERT_EQ(livenodes::liveNodes(), nodesBefore) << "allocation " << n;
            ASSERT_EQ(allocsweep::liveObjectBlocks(), blocksBefore) << "allocation " << n;
            ASSERT_EQ(allocsweep::liveLibxml2Blocks(), libxml2Before) << "allocation " << n;
            if (!reached) break;
        }
        EXPECT_GT(failures, 0);
        std::printf("%s: %ld runs stopped by a failure\n", task.name, failures);
    }
}

// A record whose building fails at any allocation leaves the tree as it was.
TEST(CppAllocationFailure, RecordBuiltWholeOrNotAtAll) {
    const Document source = Document::from_xml(
        "<cmd><job id=\"1\"><part n=\"a\">x</part><part n=\"b\"><leaf "
        "k=\"v\"/></part></job></cmd>");
    const zorvik::Record record = source.root().first_child()->read_record();
    Document target = Document::create("cmd");
    const std::string before = target.xml();
    Element root = target.root();
    long failures = 0;
    for (long n = 1;; ++n) {
        bool built = false;
        allocsweep::arm(n, false);
        allocsweep::armed([&] {
            try {
                std::error_code ec;
                built = static_cast<bool>(root.append_record(record, ec));
            } catch (const std::bad_alloc&) {
            }
        });
        const bool reached = allocsweep::injected();
        allocsweep::disarm();
        ASSERT_TRUE(built || reached) << "allocation " << n << ": failed without a failure";
        if (!built) {
            ++failures;
            ASSERT_EQ(target.xml(), before) << "allocation " << n;
            continue;
        }
        // Built whole: as the record says; then taken out for the next run.
        ASSERT_EQ(root.last_child()->read_record(), record) << "allocation " << n;
        root.last_child()->remove();
        if (!reached) break;
    }
    EXPECT_GT(failures, 0);
}

}  // namespace
