// The whole route in fresh host processes: a copy of the test host under the
// name a case needs, its settings file beside it, a copy of libzorvik.so with
// a plug-in beside it (the record-dumping stand-in, the real plug-in, one
// without "alWrite" or none), and the routing variable in its environment.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "bplist_builder.h"
#include "comlog_test_util.h"
#include "log_capture.h"

namespace {

using comlog_test::TempDir;
using Dumped = std::map<std::string, std::string>;

// The search resumes behind the inserted text, so a replacement that itself contains from is not
// replaced again. from must not be empty: an empty string is found at every position and the loop
// would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Each test gets its own tree: app/ for the host copy and its settings file, lib/ for the module
// copy and the plug-in slot, share/ as the data home. SetUp installs no plug-in and writes no
// settings, so a test that does neither starts without them.
class ComlogRoute : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir(app().c_str(), 0700);
        mkdir(lib().c_str(), 0700);
        comlog_test::copyFile(COMLOG_MODULE, module());
    }

    std::string app() const { return dir_ / "app"; }
    std::string lib() const { return dir_ / "lib"; }
    std::string module() const { return lib() + "/libzorvik.so"; }
    // Whichever plug-in a test picks is copied to this one name beside the module, so installing
    // another one replaces it.
    std::string pluginSlot() const { return lib() + "/tovkelLogger.plugin"; }
    // Must stay below the directory that runHost passes as XDG_DATA_HOME. SetUp does not make it,
    // which lets a test see that the route did.
    std::string defaultDirectory() const { return dir_ / "share/Tarsel"; }
    std::string dumpFile() const { return dir_ / "dump.txt"; }
    // {dir} and {default} in a text stand for this case's directories.
    std::string expand(const std::string& text) const {
        return replaced(replaced(text, "{dir}", dir_.path()), "{default}", defaultDirectory());
    }

    void installPlugin(const char* plugin) { comlog_test::copyFile(plugin, pluginSlot()); }
    void writeSettings(const std::string& content) {
        comlog_test::writeFile(app() + "/plinth.plist", content);
    }

    // Runs the host script as the host application hostName.
    int runHost(const std::string& hostName, const std::vector<std::string>& script,
                const char* routing, const std::string& hostDirectory = "") {
        // An empty hostDirectory selects app(), the directory writeSettings writes to.
        const std::string directory = hostDirectory.empty() ? app() : hostDirectory;
        const std::string host = directory + "/" + hostName;
        // The program is copied under hostName because the route compares the host's file name
        // with the names in the routing variable.
        comlog_test::copyFile(COMLOG_HOST, host);
        // The host takes the module's path first; the words of the script follow it.
        std::vector<std::string> arguments{module()};
        arguments.insert(arguments.end(), script.begin(), script.end());
        // These strings are locals because the environment list below holds only pointers into
        // them, which must stay valid until runProgram returns.
        const std::string dataHome = dir_ / "share";
        // A null routing is handed on as a null pointer further down, not as this empty string, so
        // an absent variable stays distinct from an empty one.
        const std::string routingValue = routing != nullptr ? expand(routing) : "";
        return comlog_test::runProgram(host, arguments,
                                       {{"XDG_DATA_HOME", dataHome.c_str()},
                                        {"COMLOG_TEST_DUMP", dumpFile().c_str()},
                                        {"TARSEL_QV_FLEETKIT_COMLIB_LOGGING",
                                         routing != nullptr ? routingValue.c_str() : nullptr}});
    }

    // Runs a fresh host with a single log command: level e, code 7, then the message.
    int logOnce(const std::string& hostName, const char* routing,
                const std::string& message = "hello") {
        return runHost(hostName, {"log", "e", "7", message}, routing);
    }

    // What the record-dumping plug-in received, one map per call.
    std::vector<Dumped> dumped() const {
        // There is always one open map at the back that collects lines. Each "end" closes it by
        // opening the next, so two blocks leave three maps, and the last is removed before
        // returning. With no lines at all the result is empty.
        std::vector<Dumped> calls(1);
        for (const std::string& line : comlog_test::readLines(dumpFile())) {
            if (line == "end") {
                calls.emplace_back();
                continue;
            }
            // Only the first '=' separates key and value, so a value may contain more of them.
            // Values keep the escapes the plug-in wrote.
            const size_t equals = line.find('=');
            calls.back()[line.substr(0, equals)] = line.substr(equals + 1);
        }
        calls.pop_back();
        return calls;
    }

    TempDir dir_;
};

TEST_F(ComlogRoute, DefaultsReachThePlugin) {
    installPlugin(COMLOG_DUMP_PLUGIN);
    // No settings file and no routing variable here, so every value checked below is a default of
    // the route or an argument of the call.
    ASSERT_EQ(
        runHost("Tool", {"log", "e", "7", "hello", "log", "\xE9", "0", "high level"}, nullptr), 0);
    const std::vector<Dumped> calls = dumped();
    ASSERT_EQ(calls.size(), 2u);
    const Dumped& call = calls[0];
    EXPECT_EQ(call.at("path"), defaultDirectory() + "/tarsel_qv_fleetkit_comlib.log");
    EXPECT_EQ(call.at("level"), "e");
    EXPECT_EQ(call.at("maxsize"), "26214400");
    EXPECT_EQ(call.at("rotation"), "2");
    EXPECT_EQ(call.at("AppId"), "");
    EXPECT_EQ(call.at("FieldSep"), "");
    EXPECT_EQ(call.at("RecordSep"), "");
    EXPECT_EQ(call.at("runtime"), "0:");  // the callback reads the unset variable
    EXPECT_EQ(call.at("component"), "comlib");
    EXPECT_EQ(call.at("subComponent"), "");
    EXPECT_EQ(call.at("code"), "7");
    // 101 is the character code of 'e'.
    EXPECT_EQ(call.at("levelArgument"), "101");
    EXPECT_EQ(call.at("message"), "hello");
    EXPECT_NE(call.at("srcFile").find("comlog_host.cpp"), std::string::npos);
    EXPECT_NE(call.at("line"), "0");
    EXPECT_TRUE(comlog_test::exists(defaultDirectory()));
    // The byte E9 is 233 unsigned; as a signed char it is 233 - 256 = -23, and widening to int
    // keeps that.
    EXPECT_EQ(calls[1].at("levelArgument"), "-23");  // the level character, sign-extended
}

// The variable is a comma-separated list: element 0 is the level, element 1 the path, and the
// elements from 2 on name the hosts that may log. An empty element 2 or a star there lets every
// host through.
TEST_F(ComlogRoute, EnvironmentElements) {
    struct Case {
        const char* what;
        const char* routing;
        const char* host;
        const char* path;  // null: nothing delivered
    };
    // One slash and 258 letters make 259 characters, the longest path that is still delivered; the
    // 260 characters of tooLongRouting's path deliver nothing. The file need not be creatable,
    // since the dumping plug-in only reports the path.
    const std::string longest = "/" + std::string(258, 'p');
    const std::string longestRouting = "d," + longest;
    // The table below stores pointers into these strings, so they must be declared before it and
    // outlive the loop.
    const std::string tooLongRouting = longestRouting + "p";
    const Case cases[] = {
        {"level alone", "d", "Tool", "{default}/tarsel_qv_fleetkit_comlib.log"},
        {"bare file name", "d,other.log", "Tool", "{default}/other.log"},
        {"absolute path", "d,{dir}/x/y.log", "Tool", "{dir}/x/y.log"},
        {"longest path", longestRouting.c_str(), "Tool", longest.c_str()},
        {"path too long", tooLongRouting.c_str(), "Tool", nullptr},
        {"star lets everyone", "d,{dir}/o.log,*", "Tool", "{dir}/o.log"},
        {"empty filter lets everyone", "d,{dir}/o.log,", "Tool", "{dir}/o.log"},
        {"empty element 2 before names", "d,{dir}/o.log,,Foo", "Tool", "{dir}/o.log"},
        {"named host, other case", "d,{dir}/o.log,Foo,Bar", "bar", "{dir}/o.log"},
        {"named host without extension", "d,{dir}/o.log,Foo,Bar", "FOO.bin", "{dir}/o.log"},
        {"host not named", "d,{dir}/o.log,Foo,Bar", "Tool", nullptr},
        {"star only counts in element 2", "d,{dir}/o.log,Foo,*", "Tool", nullptr},
        {"a later star is a name", "d,{dir}/o.log,Foo,*", "*", "{dir}/o.log"},
    };
    installPlugin(COMLOG_DUMP_PLUGIN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plug-in appends to the dump, so a block left from the previous case would be counted
        // in this one.
        std::remove(dumpFile().c_str());
        ASSERT_EQ(logOnce(c.host, c.routing), 0);
        const std::vector<Dumped> calls = dumped();
        if (c.path == nullptr) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].at("path"), expand(c.path));
        // Every case that delivers sets level d in the variable, and the callback reports it with
        // a yes.
        EXPECT_EQ(calls[0].at("runtime"), "1:d");
    }
    EXPECT_FALSE(comlog_test::exists(dir_ / "x"));  // a given path's directory is not made
}

// A settings file that is present but malformed, or lacks a usable logging dictionary, stops
// delivery altogether. That differs from DefaultsReachThePlugin, where no file exists and the
// defaults apply.
TEST_F(ComlogRoute, SettingsFileBesideTheHost) {
    struct Case {
        const char* what;
        std::string settings;
        const char* routing;
        const char* level;  // null: nothing delivered
        const char* path;
    };
    const std::string xmlLevelD =
        "<plist><dict><key>logging</key><dict><key>level</key><string>d</string></dict></dict></"
        "plist>";
    // The path is valid, but "10x" is not a number, and one bad value turns down the whole
    // dictionary instead of falling back to the default size. The table expands {dir} in this text
    // itself, because writeSettings does not.
    const std::string xmlWithPath =
        "<plist><dict><key>logging</key><dict><key>path</key><string>{dir}/set.log</string>"
        "<key>maxsize</key><string>10x</string></dict></dict></plist>";
    const Case cases[] = {
        {"level alone", xmlLevelD, nullptr, "d", "{default}/tarsel_qv_fleetkit_comlib.log"},
        {"binary form", comlog_test::binaryLoggingSettings({{"level", "i"}, {"path", "/b.log"}}),
         nullptr, "i", "/b.log"},
        {"environment overrides the file's path",
         comlog_test::binaryLoggingSettings({{"path", "/b.log"}}), "e,{dir}/env.log", "e",
         "{dir}/env.log"},
        {"no logging entry", "<plist><dict><key>x</key><string>d</string></dict></plist>", nullptr,
         nullptr, nullptr},
        {"logging as a string", "<plist><dict><key>logging</key><string>d</string></dict></plist>",
         nullptr, nullptr, nullptr},
        {"invalid maxsize", expand(xmlWithPath), nullptr, nullptr, nullptr},
        {"malformed file", "<plist><dict><key>logging", nullptr, nullptr, nullptr},
    };
    installPlugin(COMLOG_DUMP_PLUGIN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(dumpFile().c_str());
        // The file from the previous case is still in app(), so each case has to write its own.
        writeSettings(c.settings);
        ASSERT_EQ(logOnce("Tool", c.routing), 0);
        const std::vector<Dumped> calls = dumped();
        if (c.level == nullptr) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].at("level"), c.level);
        EXPECT_EQ(calls[0].at("path"), expand(c.path));
    }
}

// One host process: every call sees the settings file as it stands then.
TEST_F(ComlogRoute, SettingsFileChangedBetweenCallsOfOneHost) {
    installPlugin(COMLOG_DUMP_PLUGIN);
    const std::string settings = app() + "/plinth.plist";
    const std::string levelD = dir_ / "level-d.plist";
    const std::string broken = dir_ / "broken.plist";
    // Both replacements are prepared beforehand because the host copies them over its settings
    // between log calls, without restarting.
    comlog_test::writeFile(levelD, comlog_test::binaryLoggingSettings({{"level", "d"}}));
    comlog_test::writeFile(broken, "<plist><dict><key>logging");
    writeSettings(comlog_test::binaryLoggingSettings({{"level", "i"}}));
    // Level i holds for "one" and level d for "two"; the broken file then suppresses "dropped",
    // and the good one brings delivery back for "three".
    ASSERT_EQ(runHost("Tool", {"log", "e", "0", "one",     "copy", levelD, settings,
                               "log", "e", "0", "two",     "copy", broken, settings,
                               "log", "e", "0", "dropped", "copy", levelD, settings,
                               "log", "e", "0", "three"},
                      nullptr),
              0);
    const std::vector<Dumped> calls = dumped();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].at("message"), "one");
    EXPECT_EQ(calls[0].at("level"), "i");
    EXPECT_EQ(calls[1].at("message"), "two");
    EXPECT_EQ(calls[1].at("level"), "d");
    EXPECT_EQ(calls[2].at("message"), "three");
}

TEST_F(ComlogRoute, HostInADirectoryThatIsNotUtf8LogsNothing) {
    installPlugin(COMLOG_DUMP_PLUGIN);
    // E9 opens a three-byte UTF-8 sequence, but the next byte of the host's path is the slash, so
    // the path is not valid UTF-8.
    const std::string odd = dir_ / "caf\xE9";
    ASSERT_EQ(mkdir(odd.c_str(), 0700), 0);
    // The host must still exit with 0: the record is lost silently.
    ASSERT_EQ(runHost("Tool", {"log", "e", "0", "hello"}, nullptr, odd), 0);
    EXPECT_TRUE(dumped().empty());
}

TEST_F(ComlogRoute, PluginInstalledLaterIsLoadedByTheNextCall) {
    // The slot is empty at the first call, as installPlugin was not used. "before" is lost, not
    // queued, and the absence is not remembered: the second call finds the plug-in that the host
    // has just copied in.
    ASSERT_EQ(runHost("Tool",
                      {"log", "e", "0", "before", "copy", COMLOG_PLUGIN, pluginSlot(), "log", "e",
                       "0", "after"},
                      "d,{dir}/out.log"),
              0);
    std::vector<std::string> messages;
    for (const std::string& line : comlog_test::readLines(dir_ / "out.log")) {
        LogRecord record;
        ASSERT_TRUE(parseLogRecord(line, &record)) << line;
        messages.push_back(record.message);
    }
    EXPECT_EQ(messages, std::vector<std::string>{"after"});
}

// The plug-in may turn a record away by its level before the route reads the
// settings: each call asks anew, with the variable as it stands then, and a
// plug-in that cannot be asked still receives every record.
TEST_F(ComlogRoute, LevelTestFollowsTheVariableAtEveryCall) {
    struct Case {
        const char* plugin;
        std::vector<std::string> arrived;
    };
    // The host starts with the quiet variable, level e. The real plug-in drops "one" at d, takes
    // "two" once the variable says d, drops "three" after the switch back, and takes "four"
    // because it is at e. The dumping plug-in has no alDropsLevel and does not filter, so it
    // receives all four.
    const Case cases[] = {
        {COMLOG_PLUGIN, {"two", "four"}},
        {COMLOG_DUMP_PLUGIN, {"one", "two", "three", "four"}},
    };
    for (const Case& c : cases) {
        installPlugin(c.plugin);
        const std::string out = dir_ / "out.log";
        // Both cases use the same two files, so each starts by removing them; a file that does not
        // exist yet is no error here.
        unlink(out.c_str());
        unlink(dumpFile().c_str());
        const std::string variable = "TARSEL_QV_FLEETKIT_COMLIB_LOGGING";
        const std::string verbose = "d," + out, quiet = "e," + out;
        const std::vector<std::string> script = {
            "log",    "d",      "0",   "one", "setenv", variable, verbose, "log", "d", "0", "two",
            "setenv", variable, quiet, "log", "d",      "0",      "three", "log", "e", "0", "four",
        };
        ASSERT_EQ(runHost("Tool", script, quiet.c_str()), 0);
        std::vector<std::string> messages;
        // Compared as std::string, since comparing two char pointers would compare addresses and
        // not text. The real plug-in leaves its records in out, the dumping one in the dump file.
        if (std::string(c.plugin) == COMLOG_PLUGIN) {
            for (const std::string& line : comlog_test::readLines(out)) {
                LogRecord record;
                ASSERT_TRUE(parseLogRecord(line, &record)) << line;
                messages.push_back(record.message);
            }
        } else {
            for (const Dumped& call : dumped()) messages.push_back(call.at("message"));
        }
        EXPECT_EQ(messages, c.arrived) << c.plugin;
    }
}

TEST_F(ComlogRoute, PluginWithoutEntrySilencesTheProcess) {
    // This is the opposite of an absent plug-in, which is looked for again: once a library without
    // the entry has loaded, the process keeps that result.
    installPlugin(COMLOG_PLUGIN_WITHOUT_ENTRY);
    // Even a working plug-in put in its place later is not looked at again.
    ASSERT_EQ(runHost("Tool",
                      {"log", "e", "0", "first", "copy", COMLOG_DUMP_PLUGIN, pluginSlot(), "log",
                       "e", "0", "second"},
                      "d,{dir}/out.log"),
              0);
    // A dump file would mean that the working plug-in copied in by the script had been called for
    // "second".
    EXPECT_FALSE(comlog_test::exists(dumpFile()));
    EXPECT_FALSE(comlog_test::exists(dir_ / "out.log"));
    // A new process loads the plug-in that is there now.
    ASSERT_EQ(logOnce("Tool", "d,{dir}/out.log", "third"), 0);
    // The first host left the dumping plug-in in the slot, so this run needs no installPlugin. A
    // count of one also shows that neither earlier record arrived late.
    ASSERT_EQ(dumped().size(), 1u);
    EXPECT_EQ(dumped()[0].at("message"), "third");
}

TEST_F(ComlogRoute, EightThreadsLoadThePluginAndLoseNothing) {
    installPlugin(COMLOG_PLUGIN);
    // 8 threads with 200 records each make 1600, and the threads race to load the plug-in on their
    // first calls.
    ASSERT_EQ(runHost("Tool", {"threads", "8", "200"}, "e,{dir}/out.log"), 0);
    std::set<std::string> messages;
    size_t records = 0;
    for (const std::string& line : comlog_test::readLines(dir_ / "out.log")) {
        LogRecord record;
        // Two records mixed into one line would fail to parse here.
        ASSERT_TRUE(parseLogRecord(line, &record)) << line;
        messages.insert(record.message);
        ++records;
    }
    // Both counts are needed: if one record were lost and another written twice, the total would
    // still be 1600 but only 1599 messages would differ.
    EXPECT_EQ(records, 1600u);
    EXPECT_EQ(messages.size(), 1600u);
}

}  // namespace
