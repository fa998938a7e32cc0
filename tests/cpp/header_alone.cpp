// zorvik/document.hpp as a host includes it: first and alone, so that it
// brings everything it needs; its templates used once so that they are compiled.
#include "zorvik/document.hpp"

int hostUse();
int hostUse() {
    std::error_code ec;
    zorvik::Document doc = zorvik::Document::create("cmd", ec);
    int count = 0;
    for (const auto& element : doc.select("//*", ec)) count += element.is_attribute() ? 0 : 1;
    for (const auto& attribute : doc.root(ec).attributes(ec))
        count += attribute.is_namespace() ? 1 : 0;
    for (const auto& child : doc.root(ec).children("x", ec)) count += child ? 1 : 0;
    count += doc.evaluate("count(//*)", ec).as_boolean() ? 1 : 0;
    count += static_cast<int>(doc.root(ec).read_record(ec).children.size());
    return count + static_cast<int>(doc.container(ec).size());
}
