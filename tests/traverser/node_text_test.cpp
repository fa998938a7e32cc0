// Reading a node's text through a handle API getter into a std::string.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zorvik/traverser/node_text.h"

namespace {

// Follows the two-call getter shape: a null buffer asks for the length, 5 without the terminator,
// and a second call fills. The fill needs 6 bytes because the terminating NUL is copied too, so a
// size of 5 gets code 3 and nothing is written.
unsigned long fetchHello(const void*, char* buffer, unsigned long size, unsigned int* code) {
    *code = 0;
    if (buffer == nullptr) return 5;
    if (size < 6) {
        *code = 3;
        return 0;
    }
    std::memcpy(buffer, "hello", 6);
    return 5;
}

unsigned long fetchFailing(const void*, char*, unsigned long, unsigned int* code) {
    *code = 1;
    return 0;
}

int calls = 0;
// Succeeds when asked for the length and fails when given a buffer, so the error arises between
// measuring and filling.
unsigned long fetchFailingSecond(const void*, char* buffer, unsigned long, unsigned int* code) {
    ++calls;
    *code = buffer == nullptr ? 0 : 1;
    return 3;
}

TEST(RetrieveNodeKeyValue, Results) {
    std::string text = "kept";
    EXPECT_EQ(retrieveNodeKeyValue(nullptr, nullptr, &text), 100u);
    EXPECT_EQ(retrieveNodeKeyValue(fetchHello, nullptr, nullptr), 100u);
    EXPECT_EQ(retrieveNodeKeyValue(fetchFailing, nullptr, &text), 100u);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(retrieveNodeKeyValue(fetchFailingSecond, nullptr, &text), 100u);
    // Two calls show that the fill was really attempted, not just the measuring call.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(retrieveNodeKeyValue(fetchHello, nullptr, &text), 0u);
    EXPECT_EQ(text, "hello");
}

}  // namespace
