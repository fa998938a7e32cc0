// The module's dynamic symbol table must hold exactly its interface: the
// names host programs call, with the linkage they are declared with, and
// nothing of libxml2 or of our internals.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Compares the symbols that nm lists for libzorvik.so with a list of expected names, in both
// directions. The library is listed twice, raw and demangled, and the two listings are joined into
// pairs; the expected list is rewritten into the spelling nm prints, so names can be matched as
// plain strings. One test then looks up each expected name and checks its linkage, and the other
// goes through the exports and reports those the list does not account for.
struct Symbol {
    std::string raw;        // as the linker sees it
    std::string demangled;  // as nm -C prints it
};

std::vector<std::string> runLines(const std::string& command) {
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return lines;
    char buffer[4096];
    std::string line;
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        // fgets returns at most one buffer's worth, so a long demangled signature arrives in
        // pieces, which are joined until the newline is seen.
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    pclose(pipe);
    return lines;
}

// "0000000000012340 T name with spaces" -> "name with spaces"
std::string nameColumn(const std::string& line) {
    size_t first = line.find(' ');
    if (first == std::string::npos) return {};
    size_t second = line.find(' ', first + 1);
    // Only the first two spaces separate columns; later ones belong to the name, as in a signature
    // with several parameters. A line with fewer than two spaces gives an empty name.
    return second == std::string::npos ? std::string() : line.substr(second + 1);
}

std::vector<Symbol> exportedSymbols() {
    const std::string lib = std::string(ZORVIK_LIB_DIR) + "/libzorvik.so";
    std::vector<std::string> raw = runLines("nm -D --defined-only '" + lib + "'");
    std::vector<std::string> demangled = runLines("nm -D --defined-only -C '" + lib + "'");
    std::vector<Symbol> symbols;
    // Entries are paired by position, which relies on both nm runs listing the symbols in the same
    // order.
    for (size_t i = 0; i < raw.size() && i < demangled.size(); ++i)
        symbols.push_back({nameColumn(raw[i]), nameColumn(demangled[i])});
    return symbols;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text cannot loop forever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The expected list spells platform-dependent types portably.
std::string spelledForThisBuild(std::string signature) {
    const std::string str =
        "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
    // The vector form has to go first: once std::string is expanded inside it, this pattern would
    // no longer match and the allocator argument would be missing.
    replaceAll(signature, "std::vector<std::string>",
               "std::vector<" + str + ", std::allocator<" + str + " > >");
    replaceAll(signature, "std::string", str);
    replaceAll(signature, "size_t", sizeof(size_t) == 8 ? "unsigned long" : "unsigned int");
    return signature;
}

struct Expected {
    std::map<std::string, bool> names;  // demangled name -> has C linkage
    std::set<std::string> classes;
};

Expected readExpected() {
    Expected expected;
    std::ifstream in(ZORVIK_EXPECTED_SYMBOLS);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find(' ');
        // The first space ends the kind, and the rest of the line, spaces included, is the name.
        // The kind "c" means C linkage, "class" fills the class set, and other kinds count as C++
        // linkage.
        const std::string kind = line.substr(0, space);
        const std::string name = spelledForThisBuild(line.substr(space + 1));
        if (kind == "class")
            expected.classes.insert(name);
        else
            expected.names[name] = (kind == "c");
    }
    return expected;
}

bool isRuntimeTypeDataOf(const std::string& name, const std::set<std::string>& classes) {
    for (const char* prefix : {"vtable for ", "typeinfo for ", "typeinfo name for "}) {
        // The prefix must stand at the very start and the remainder must equal a listed class, so
        // "vtable for X" passes only if X is in the set.
        if (name.rfind(prefix, 0) == 0 && classes.count(name.substr(std::string(prefix).size())))
            return true;
    }
    return false;
}

TEST(ExportedSymbols, EveryInterfaceNameIsExportedWithItsLinkage) {
    const Expected expected = readExpected();
    ASSERT_FALSE(expected.names.empty());
    const std::vector<Symbol> symbols = exportedSymbols();
    ASSERT_FALSE(symbols.empty()) << "nm found no symbols";

    std::map<std::string, const Symbol*> byName;
    // Symbols that demangle alike, such as the variants of one constructor, share an entry and the
    // last one stays. The pointers refer into the vector above, which must not change while the
    // map is used.
    for (const Symbol& s : symbols) byName[s.demangled] = &s;

    for (const auto& [name, cLinkage] : expected.names) {
        auto found = byName.find(name);
        ASSERT_NE(found, byName.end()) << "not exported: " << name;
        // A C name is exported unmangled, so its raw and demangled forms are equal; a mangled C++
        // name starts with _Z.
        if (cLinkage)
            EXPECT_EQ(found->second->raw, name) << "expected C linkage: " << name;
        else
            EXPECT_EQ(found->second->raw.rfind("_Z", 0), 0u) << "expected C++ linkage: " << name;
    }
}

TEST(ExportedSymbols, NothingElseLeaks) {
    const Expected expected = readExpected();
    for (const Symbol& s : exportedSymbols()) {
        if (expected.names.count(s.demangled)) continue;
        if (isRuntimeTypeDataOf(s.demangled, expected.classes)) continue;
        ADD_FAILURE() << "unexpected export: " << s.demangled << " (" << s.raw << ")";
    }
}

}  // namespace
