// A host program in C++, built with find_package(zorvik) against an installed
// libzorvik: makes a new command document and prints its XML text.
#include <zorvik/zorvik.hpp>

#include <cstdio>
#include <string>

int main() {
    unsigned int code = 0;
    void* doc = CreateNewDoc("cmd", nullptr, nullptr, &code);
    if (doc == nullptr) {
        std::fprintf(stderr, "CreateNewDoc failed with code %u\n", code);
        return 1;
    }

    // Two calls: the length first, then a buffer of length + 1 for the NUL.
    std::string text(GetXMLTextData(doc, nullptr, 0, &code), '\0');
    if (code == 0) GetXMLTextData(doc, &text[0], text.size() + 1, &code);
    DeleteDoc(doc);
    if (code != 0) {
        std::fprintf(stderr, "GetXMLTextData failed with code %u\n", code);
        return 1;
    }
    std::printf("%s\n", text.c_str());
    return 0;
}
