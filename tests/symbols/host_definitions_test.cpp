// A host program that defines functions of its own under names the library
// exports (createDirectory, trim, logging) must not change what the library
// does: the library's calls to its own functions stay inside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "log_capture.h"
#include "scratch_dir.h"
#include "zorvik/comlog.hpp"
#include "zorvik/plinth.hpp"
#include "zorvik/zorvik.h"

namespace {
int hostCalls = 0;
}  // namespace

// The host's own functions: each would break the library if it were called in its place.
bool createDirectory(const char*) {
    ++hostCalls;
    return false;
}

char* trim(const char*) {
    ++hostCalls;
    return strdup("7");
}

void logging(const char*, unsigned int, char, unsigned int, const char*, ...) { ++hostCalls; }

namespace {

void failALoad() {
    unsigned int code = 99;
    EXPECT_EQ(CreateDocByBin(reinterpret_cast<const unsigned char*>("<cmd>"), 5, 0, &code),
              nullptr);
    EXPECT_EQ(code, 1u);
}

TEST(SymbolsHostDefinitions, TheLibraryLogsThroughItsOwnLogCall) {
    hostCalls = 0;
    LogCapture log;
    failALoad();
    EXPECT_TRUE(log.has('e', "LoadXMLData() failed."));
    EXPECT_EQ(hostCalls, 0);
}

// A bare file name goes into the default log directory, which the library creates.
TEST(SymbolsHostDefinitions, TheLibraryCreatesItsOwnLogDirectory) {
    hostCalls = 0;
    ScratchDir home;
    ASSERT_FALSE(home.path().empty());
    const ScopedEnv dataHome("XDG_DATA_HOME", home.path().c_str());
    const ScopedEnv route("TARSEL_QV_FLEETKIT_COMLIB_LOGGING", "e,host-definitions.log");
    failALoad();
    std::string records;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        if (entry.path().filename() != "host-definitions.log") continue;
        std::ostringstream text;
        text << std::ifstream(entry.path()).rdbuf();
        records = text.str();
    }
    EXPECT_NE(records.find("LoadXMLData() failed."), std::string::npos) << records;
    EXPECT_EQ(hostCalls, 0);
}

TEST(SymbolsHostDefinitions, TheLibraryTrimsWithItsOwnTrim) {
    hostCalls = 0;
    unsigned int value = 0;
    int signedValue = 0;
    EXPECT_TRUE(string_to_any32("  42  ", 10, &value, &signedValue));
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(hostCalls, 0);
}

}  // namespace
