// Cutting the routing variable into its elements, and the runtime level.
#include <gtest/gtest.h>

#include "comlog_test_util.h"
#include "scratch_dir.h"
#include "zorvik/comlog.hpp"

namespace {

using Pieces = std::vector<std::string>;

const char kVariable[] = "TARSEL_QV_FLEETKIT_COMLIB_LOGGING";

// A text with n separators gives n + 1 pieces: the three commas of "a,,b," make four, and an empty
// text still makes one empty piece.
TEST(ComlogSplit, KeepsEmptyPiecesAndAppends) {
    struct Case {
        std::string text;
        Pieces pieces;
    };
    const Case cases[] = {
        {"a,,b,", {"a", "", "b", ""}},
        {"", {""}},
        {",", {"", ""}},
        {",,,", {"", "", "", ""}},
        {"d", {"d"}},
        {"d,/tmp/x.log,Foo", {"d", "/tmp/x.log", "Foo"}},
        {std::string("a,b\0c", 5), {"a", "b"}},  // the last piece ends at a NUL
    };
    for (const Case& c : cases) {
        // The piece already present must survive, which shows that split appends to the list and
        // does not clear it.
        Pieces pieces{"kept"};
        plinth::split(c.text, ',', pieces);
        Pieces expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(pieces, expected) << c.text;
    }
}

TEST(ComlogEnvironmentList, ReportsWhetherTheVariableIsSet) {
    const std::string name = "ZORVIK_COMLOG_TEST_LIST";
    // The old element must be gone after the first call: the list is emptied even when the
    // variable is unset.
    Pieces values{"stale"};
    {
        ScopedEnv unset(name, nullptr);
        EXPECT_FALSE(getEnvironmentValueList(name.c_str(), ',', values));
        EXPECT_TRUE(values.empty());
    }
    {
        ScopedEnv empty(name, "");
        EXPECT_TRUE(getEnvironmentValueList(name.c_str(), ',', values));
        // A variable set to nothing counts as set and gives one empty element, unlike an unset
        // one, which gives none.
        EXPECT_EQ(values, Pieces{""});
    }
    {
        ScopedEnv set(name, "e;x;;");
        EXPECT_TRUE(getEnvironmentValueList(name.c_str(), ';', values));
        EXPECT_EQ(values, (Pieces{"e", "x", "", ""}));
    }
    EXPECT_FALSE(getEnvironmentValueList(nullptr, ',', values));
}

TEST(ComlogRuntimeLevel, CopiesElementZeroWhenItFits) {
    char out[8] = "junk";
    EXPECT_FALSE(get_runtime_loglevel(nullptr, 8));
    EXPECT_FALSE(get_runtime_loglevel(out, 0));
    {
        ScopedEnv unset(kVariable, nullptr);
        EXPECT_FALSE(get_runtime_loglevel(out, sizeof out));
        // The earlier "junk" is overwritten although the call fails, so the caller never reads an
        // old level.
        EXPECT_STREQ(out, "");
    }
    {
        ScopedEnv set(kVariable, "d,/tmp/x.log");
        EXPECT_TRUE(get_runtime_loglevel(out, sizeof out));
        EXPECT_STREQ(out, "d");
    }
    {
        ScopedEnv set(kVariable, ",/tmp/x.log");
        // An empty element zero is a success. The buffer looks the same as for an unset variable,
        // so only the result tells the two apart.
        EXPECT_TRUE(get_runtime_loglevel(out, sizeof out));
        EXPECT_STREQ(out, "");
    }
    {
        ScopedEnv set(kVariable, "verbose-level");
        // The 13 characters do not fit into 8 bytes: seven are kept, the NUL takes the eighth, and
        // the result is false.
        EXPECT_FALSE(get_runtime_loglevel(out, sizeof out));
        EXPECT_STREQ(out, "verbose");  // truncated, terminated
    }
    {
        ScopedEnv set(kVariable, "1234567");
        EXPECT_TRUE(get_runtime_loglevel(out, sizeof out));  // exactly fills the buffer
    }
}

}  // namespace
