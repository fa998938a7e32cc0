// Which attribute names pass as XML names.
#include <gtest/gtest.h>

#include "plinth/xml_chars.h"

namespace {

using plinth::detail::isXmlName;

// Runs isXmlName over one table of accepted and refused strings, null and empty included. Position
// matters as well as the character: the bytes C2 B7 pass after "a" but not in front of it.
TEST(XmlName, NameProduction) {
    const struct {
        const char* text;
        bool name;
    } cases[] = {
        {"a", true},
        {"xmlns:p", true},
        {"p:q", true},
        {"_x.y-z9", true},
        {":a", true},
        {"\xc3\xa9t\xc3\xa9", true},
        {"a\xc2\xb7", true},
        {"\xe4\xb8\xad", true},
        {"\xf0\x90\x80\x80", true},
        {nullptr, false},
        {"", false},
        {"1a", false},
        {"-a", false},
        {".a", false},
        {"a b", false},
        {"x|/cmd", false},
        {"a/b", false},
        {"@a", false},
        {"*", false},
        {"a[1]", false},
        {"a'", false},
        {"\xff", false},
        {"\xc3", false},
        {"\xc0\x81", false},
        {"\xed\xa0\x80", false},
        {"a\xc2\xb7", true},
        {"\xc2\xb7"
         "a",
         false},
        {"a\xe2\x80\xa8", false},
    };
    // EXPECT_EQ carries on after a mismatch, so one wrong row does not hide the others. The null
    // row gets a word to print in its place.
    for (const auto& c : cases) EXPECT_EQ(isXmlName(c.text), c.name) << (c.text ? c.text : "null");
}

}  // namespace
