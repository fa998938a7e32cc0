// A large document, worked on as a host program does it, beside raw libxml2
// doing the same work: load, one query, one edit, save, free. Each library
// runs in a process of its own (forked after the input is made), so that
// neither pays for the other's frees and each peak is its own.
//
//   build/bin/large_document            # 200 MB, the default
//   build/bin/large_document 50         # another size, in MB
//
// Not a bench_* program: ./build.sh bench leaves it out, since it takes
// about a minute and several GB. Pin it like the others (taskset -c 2).
//
// zorvik: CreateDocByBin of the container (kind 1), SelectNodes of
// //item[@id='x5000'] (both calls of the list protocol, the handles freed),
// SetAttribute on the element found, GetXMLandAppDataBin (size query, the
// caller's malloc, the fill), DeleteDoc.
// libxml2: xmlReadMemory of the XML part with the loader's options,
// xmlXPathEvalExpression of the same expression, xmlSetProp, one formatted
// xmlSaveToBuffer, xmlFreeDoc.
// Times are the child's CPU time per step; peak is the child's highest
// resident size (VmHWM) less what it held when it started (the input).
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "zorvik/zorvik.h"

namespace {

constexpr int kLoadOptions =
    XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOENT;
constexpr size_t kAppDataSize = 100;
const char kQuery[] = "//item[@id='x5000']";

// Items with children, as command documents have them.
std::string makeDocument(size_t bytes) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<cmd version=\"2\">";
    xml.reserve(bytes + 256);
    for (unsigned i = 0; xml.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        xml += "\n    <item id=\"x" + n + "\" kind=\"entry\">\n        <name>Item " + n +
               "</name>\n        <value>" + std::to_string(i * 37 % 1000) + "</value>\n    </item>";
    }
    return xml + "\n</cmd>";
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A field of /proc/self/status in kB.
long statusKB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length + 1);
    }
    return -1;
}

struct Figures {
    double load = 0, query = 0, edit = 0, save = 0, release = 0;
    long peakKB = 0;
    long loadPeakKB = 0;  // the same, right after the load
    unsigned long found = 0;
    unsigned long saved = 0;
    bool ok = false;
};

Figures runZorvik(const std::vector<unsigned char>& container) {
    Figures f;
    const long startKB = statusKB("VmRSS:");
    double t = cpuSeconds();
    unsigned int code = 0;
    void* doc = CreateDocByBin(container.data(), container.size(), 1, &code);
    if (doc == nullptr) return f;
    double now = cpuSeconds();
    f.load = now - t;
    f.loadPeakKB = statusKB("VmHWM:") - startKB;
    t = now;
    unsigned long count = 0;
    SelectNodes(doc, kQuery, nullptr, 0, &count);
    std::vector<void*> handles(count);
    unsigned long filled = 0;
    if (count > 0) SelectNodes(doc, kQuery, handles.data(), count, &filled);
    now = cpuSeconds();
    f.query = now - t;
    f.found = filled;
    t = now;
    const bool edited = filled > 0 && SetAttribute(handles[0], "state", "done") == 0;
    for (void* handle : handles) DeleteNode(handle);
    now = cpuSeconds();
    f.edit = now - t;
    t = now;
    const unsigned long size = GetXMLandAppDataBin(doc, nullptr, 0, &code);
    auto* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (buffer != nullptr) f.saved = GetXMLandAppDataBin(doc, buffer, size, &code);
    std::free(buffer);
    now = cpuSeconds();
    f.save = now - t;
    t = now;
    DeleteDoc(doc);
    f.release = cpuSeconds() - t;
    f.peakKB = statusKB("VmHWM:") - startKB;
    f.ok = edited && code == 0 && f.saved == size;
    return f;
}

Figures runLibxml2(const std::string& xml) {
    Figures f;
    const long startKB = statusKB("VmRSS:");
    double t = cpuSeconds();
    xmlDocPtr doc =
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, kLoadOptions);
    if (doc == nullptr) return f;
    double now = cpuSeconds();
    f.load = now - t;
    f.loadPeakKB = statusKB("VmHWM:") - startKB;
    t = now;
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathObjectPtr result =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(kQuery), context);
    xmlNodePtr found = nullptr;
    if (result != nullptr && result->nodesetval != nullptr) {
        f.found = static_cast<unsigned long>(result->nodesetval->nodeNr);
        if (f.found > 0) found = result->nodesetval->nodeTab[0];
    }
    now = cpuSeconds();
    f.query = now - t;
    t = now;
    const bool edited =
        found != nullptr && xmlSetProp(found, reinterpret_cast<const xmlChar*>("state"),
                                       reinterpret_cast<const xmlChar*>("done")) != nullptr;
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    now = cpuSeconds();
    f.edit = now - t;
    t = now;
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "utf-8", XML_SAVE_FORMAT);
    xmlSaveDoc(save, doc);
    xmlSaveClose(save);
    f.saved = static_cast<unsigned long>(xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    now = cpuSeconds();
    f.save = now - t;
    t = now;
    xmlFreeDoc(doc);
    f.release = cpuSeconds() - t;
    f.peakKB = statusKB("VmHWM:") - startKB;
    f.ok = edited && f.saved > 0;
    return f;
}

// Runs `work` in a child process and reads its figures back through a pipe.
template <class Work>
Figures inChild(Work work) {
    int fds[2];
    Figures f;
    if (pipe(fds) != 0) return f;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Figures mine = work();
        const ssize_t written = write(fds[1], &mine, sizeof mine);
        _exit(written == static_cast<ssize_t>(sizeof mine) ? 0 : 1);
    }
    close(fds[1]);
    if (pid < 0 || read(fds[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f)) f.ok = false;
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return f;
}

void row(const char* step, double ours, double theirs) {
    std::printf("%-8s %10.3f s %10.3f s %8.2fx\n", step, ours, theirs,
                theirs > 0 ? ours / theirs : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 200;
    if (megabytes <= 0 || megabytes > 1900) {
        std::fprintf(stderr, "usage: %s [size in MB, 1 to 1900]\n", argv[0]);
        return 2;
    }
    xmlInitParser();
    const std::string xml = makeDocument(static_cast<size_t>(megabytes) << 20);
    std::vector<unsigned char> container(xml.begin(), xml.end());
    for (size_t i = 0; i < kAppDataSize; ++i) container.push_back(static_cast<unsigned char>(i));

    const Figures ours = inChild([&] { return runZorvik(container); });
    const Figures theirs = inChild([&] { return runLibxml2(xml); });
    std::printf("document: %.1f MB of items with two children each\n",
                double(xml.size()) / (1 << 20));
    std::printf("%-8s %12s %12s %9s\n", "step", "zorvik", "libxml2", "ratio");
    row("load", ours.load, theirs.load);
    row("query", ours.query, theirs.query);
    row("edit", ours.edit, theirs.edit);
    row("save", ours.save, theirs.save);
    row("free", ours.release, theirs.release);
    const double oursTotal = ours.load + ours.query + ours.edit + ours.save + ours.release;
    const double theirsTotal =
        theirs.load + theirs.query + theirs.edit + theirs.save + theirs.release;
    row("all", oursTotal, theirsTotal);
    const auto peak = [](const char* step, long oursKB, long theirsKB) {
        std::printf("%-8s %9.0f MB %9.0f MB %8.2fx\n", step, double(oursKB) / 1024,
                    double(theirsKB) / 1024,
                    theirsKB > 0 ? double(oursKB) / double(theirsKB) : 0.0);
    };
    std::printf("highest resident size above the input, after the load and in all:\n");
    peak("loaded", ours.loadPeakKB, theirs.loadPeakKB);
    peak("peak", ours.peakKB, theirs.peakKB);
    std::printf("found %lu and %lu; saved %lu and %lu bytes\n", ours.found, theirs.found,
                ours.saved, theirs.saved);
    if (!ours.ok || !theirs.ok || ours.found != 1 || theirs.found != 1) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    return 0;
}
