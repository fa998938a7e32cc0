// The count of the engine inside libzorvik.so. The module exports its
// interface only, so the counting function is found by name in the module
// file's own symbol table (kept in every build that runs the tests).
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "live_node_count.h"
#include "zorvik/zorvik.h"

namespace livenodes {

namespace {

using Counter = long (*)();

// The mangled form of zorvik::engine::liveNodeCount(). It has to follow any change of that
// function's name, namespace or parameters, or the lookup finds nothing and liveNodes() gives -1.
const char kCounterSymbol[] = "_ZN6zorvik6engine13liveNodeCountEv";

// Walks the section headers of the module's file to its symbol table and turns the matching entry
// into a callable address. Every failure gives null.
Counter findCounter() {
    Dl_info info{};
    link_map* module = nullptr;
    // The address of an exported function identifies the loaded module: info gets its file name,
    // module its load address.
    if (dladdr1(reinterpret_cast<void*>(&CreateDocByBin), &info, reinterpret_cast<void**>(&module),
                RTLD_DL_LINKMAP) == 0 ||
        module == nullptr || info.dli_fname == nullptr)
        return nullptr;
    // The full symbol table is not mapped at run time, so it has to come from the file.
    std::ifstream in(info.dli_fname, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < sizeof(ElfW(Ehdr)) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0)
        return nullptr;
    ElfW(Ehdr) header;
    // Copied instead of cast, because an offset in the string need not be aligned for the
    // structure.
    std::memcpy(&header, file.data(), sizeof header);
    for (size_t i = 0; i < header.e_shnum; ++i) {
        ElfW(Shdr) symbols;
        const size_t at = header.e_shoff + i * sizeof symbols;
        if (at + sizeof symbols > file.size()) return nullptr;
        std::memcpy(&symbols, file.data() + at, sizeof symbols);
        if (symbols.sh_type != SHT_SYMTAB) continue;
        ElfW(Shdr) names;
        // For a symbol table, sh_link is the index of the section that holds its names.
        const size_t namesAt = header.e_shoff + symbols.sh_link * sizeof names;
        if (namesAt + sizeof names > file.size()) return nullptr;
        std::memcpy(&names, file.data() + namesAt, sizeof names);
        for (size_t offset = 0; offset + sizeof(ElfW(Sym)) <= symbols.sh_size;
             offset += sizeof(ElfW(Sym))) {
            ElfW(Sym) symbol;
            if (symbols.sh_offset + offset + sizeof symbol > file.size()) return nullptr;
            std::memcpy(&symbol, file.data() + symbols.sh_offset + offset, sizeof symbol);
            const size_t nameAt = names.sh_offset + symbol.st_name;
            if (nameAt + sizeof kCounterSymbol > file.size()) continue;
            // The compared size includes the terminating zero, so a longer name with the same
            // beginning does not match. st_value is relative to the load address: base
            // 0x7f0000000000 and value 0x1234 give 0x7f0000001234.
            if (std::memcmp(file.data() + nameAt, kCounterSymbol, sizeof kCounterSymbol) == 0)
                return reinterpret_cast<Counter>(module->l_addr + symbol.st_value);
        }
    }
    return nullptr;
}

}  // namespace

long liveNodes() {
    // The file is read on the first call only; a null result is kept too.
    static const Counter counter = findCounter();
    return counter != nullptr ? counter() : -1;
}

}  // namespace livenodes
