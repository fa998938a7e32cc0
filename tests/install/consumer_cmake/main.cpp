// A host program in C++, built with find_package(zorvik) against an installed
// libzorvik, using only the C++ interface: reads a container, changes a value
// and writes the container back, and builds a new document with data.
#include <zorvik/document.hpp>

#include <iostream>
#include <string>

int main() {
    try {
        const char bytes[] = "<cmd><item id=\"a\">1</item><item id=\"b\">2</item></cmd>DATA";
        auto doc = zorvik::Document::from_container(bytes, sizeof bytes - 1);
        for (const auto& item : doc.select("//item"))
            std::cout << "item " << item.attribute("id").value_or("-") << '\n';

        doc.select("//item[@id='b']").at(0).set_value("20");
        const std::vector<unsigned char> changed = doc.container();
        std::cout << std::string(changed.begin(), changed.end()) << '\n';

        auto made = zorvik::Document::create("cmd");
        made.root().append_child("copies", "2");
        made.set_app_data(std::string_view("\x01\x02", 2));
        std::cout << made.container().size() << " bytes\n" << made.xml() << '\n';
    } catch (const zorvik::error& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
