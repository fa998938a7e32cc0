// The text of every element of real XML files on this machine (MIME types,
// fontconfig, D-Bus, polkit, XML catalogs and schemas) as the loader reads it,
// against lxml's with blanks pruned by the rule of indentation. Skipped
// where the machine has no such files, or no /usr/bin/python3 with lxml.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/tree_walk.h"
#include "engine_test_support.h"
#include "scratch_dir.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

// Bounded, so that the test stays quick on a machine with many files.
constexpr size_t kMostFiles = 1500;
// 1 << 20 is 1,048,576 bytes. The walk skips only files larger than this, so one of exactly that
// size is still taken.
constexpr std::uintmax_t kLargestFile = 1 << 20;

const char* const kPlaces[] = {"/usr/share/mime",      "/etc/fonts",     "/usr/share/dbus-1",
                               "/usr/share/polkit-1",  "/usr/share/xml", "/etc/dbus-1",
                               "/usr/share/fontconfig"};

// Looks at no more than the first 64 bytes and skips blanks and the three bytes of a UTF-8 byte
// order mark, each taken singly and in any order. An empty or unreadable file leaves nothing to
// search and gives false, as does UTF-16 text, whose mark begins with a byte outside the set.
bool looksLikeXml(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[64] = {};
    in.read(head, sizeof head);
    // A file shorter than 64 bytes makes read() fail, but gcount() still tells how many bytes
    // arrived, so the zero filling of head stays out of the search.
    const std::string start(head, static_cast<size_t>(in.gcount()));
    const size_t first = start.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return first != std::string::npos && start[first] == '<';
}

std::vector<std::string> realFiles() {
    std::vector<std::string> files;
    for (const char* place : kPlaces) {
        // Declared anew for each place: a missing directory sets it and the loop below runs no
        // round, and an error in mid-walk ends that place alone.
        std::error_code error;
        fs::recursive_directory_iterator it(place, fs::directory_options::skip_permission_denied,
                                            error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            const fs::path& path = it->path();
            const std::string extension = path.extension().string();
            if (extension != ".xml" && extension != ".conf" && extension != ".policy" &&
                extension != ".svg" && extension != ".xsd" && extension != ".xsl")
                continue;
            // A separate code, so that one file that cannot be examined does not end the walk. On
            // failure file_size returns the largest uintmax_t, which the size limit then rejects.
            std::error_code ignored;
            if (!it->is_regular_file(ignored) || it->file_size(ignored) > kLargestFile) continue;
            if (looksLikeXml(path)) files.push_back(path.string());
        }
    }
    // Directory order is unspecified and unique() drops only neighbouring duplicates, so sorting
    // comes first. It also makes the cut at kMostFiles keep the same paths from run to run while
    // the files stay the same.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    if (files.size() > kMostFiles) files.resize(kMostFiles);
    return files;
}

// Two digits a byte keep line breaks and control characters in a text from upsetting the
// line-based reference: "a\n" becomes "610a". The unsigned loop variable keeps c >> 4 within 0 to
// 15 for bytes from 0x80 up.
std::string hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
    }
    return out;
}

// "name hex" of each element in document order, with its own text children joined.
std::vector<std::string> elementTexts(const Document& document) {
    std::vector<std::string> out;
    walkSubtree(
        document,
        [&out](const Node& node) {
            const Element* element = node.asElement();
            if (element == nullptr) return;
            std::string text;
            // Only direct children count, as nested elements get entries of their own:
            // <p>x<b>y</b>z</p> gives "p 787a" and then "b 79".
            for (const Node* child : element->children()) {
                if (child->kind() == Kind::Text)
                    text += static_cast<const LeafNode&>(*child).value();
            }
            // An element without text still gets its entry, the name and a space, so positions in
            // this list and in the reference keep matching.
            out.push_back(element->qualifiedName() + " " + hex(text));
        },
        [](const Node&) {});
    return out;
}

// lxml's view: path to its elements' texts; files it does not read are left out.
std::map<std::string, std::vector<std::string>> readReference(const std::string& path) {
    std::map<std::string, std::vector<std::string>> reference;
    std::ifstream in(path);
    std::string line;
    // Points into the map at the list being filled; map entries stay where they are when others
    // are added. While it is null, "E " lines are dropped.
    std::vector<std::string>* current = nullptr;
    while (std::getline(in, line)) {
        if (line.rfind("FILE ", 0) == 0) {
            // The lookup creates the entry even if no "E " line follows, so a file that was read
            // but gave no elements differs from one left out.
            current = &reference[line.substr(5)];
        } else if (line.rfind("SKIP ", 0) == 0) {
            current = nullptr;
        } else if (line.rfind("E ", 0) == 0 && current != nullptr) {
            current->push_back(line.substr(2));
        }
    }
    return reference;
}

TEST(EngineRealFiles, EveryElementsTextIsLxmlsWithIndentationPruned) {
    const std::vector<std::string> files = realFiles();
    if (files.empty()) GTEST_SKIP() << "no XML files found in the usual places";
    if (std::system("/usr/bin/python3 -c 'import lxml.etree' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no /usr/bin/python3 with lxml (Debian's python3-lxml)";

    ScratchDir scratch;
    ASSERT_FALSE(scratch.path().empty());
    {
        // The block closes the stream, and so flushes the list, before the script is started to
        // read it.
        std::ofstream list(scratch.file("files"));
        for (const std::string& file : files) list << file << "\n";
    }
    const std::string command = std::string("/usr/bin/python3 ") + ZORVIK_TEXT_REFERENCE_SCRIPT +
                                " " + scratch.file("files") + " " + scratch.file("texts");
    const int status = std::system(command.c_str());
    // system() returns a wait status, so a normal exit has to be established before its code is
    // read. lxml was found above, so a failing script fails the test instead of skipping it.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const auto reference = readReference(scratch.file("texts"));

    size_t compared = 0;
    size_t differing = 0;
    for (const std::string& file : files) {
        const auto expected = reference.find(file);
        if (expected == reference.end()) continue;  // lxml does not read it
        const ParseResult loaded = parseDocumentFile(file.c_str(), kLoadOptions);
        if (!loaded.document || loaded.error != 0) continue;  // refused: nothing to compare
        ++compared;
        const std::vector<std::string> actual = elementTexts(*loaded.document);
        if (actual == expected->second) continue;
        ++differing;
        // Finds the first entry that differs. If one list is the beginning of the other, at stops
        // at the shorter length and that side prints "none": with 3 entries against 5 and the
        // first three equal, at is 3.
        size_t at = 0;
        while (at < actual.size() && at < expected->second.size() &&
               actual[at] == expected->second[at])
            ++at;
        ADD_FAILURE() << file << ": element " << at << " is ["
                      << (at < actual.size() ? actual[at] : "none") << "], lxml has ["
                      << (at < expected->second.size() ? expected->second[at] : "none") << "]";
        // ADD_FAILURE lets the loop go on, so this bounds the output to ten differing files.
        if (differing >= 10) break;
    }
    // Without this, a run in which no file was compared would pass as if the texts had agreed.
    if (compared == 0) GTEST_SKIP() << "none of " << files.size() << " files loads both ways";
    RecordProperty("files_compared", static_cast<int>(compared));
    std::printf("compared the element texts of %zu of %zu files\n", compared, files.size());
}

}  // namespace
}  // namespace enginetest
