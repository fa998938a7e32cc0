// zorvik: looks at, checks, queries and edits command containers (XML text
// with application data behind it) through libzorvik's public interface.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <new>
#include <vector>

#include "commands.h"
#include "tool.h"
#include "zorvik/version.h"

// Registration, parsing, logging and running happen in that order: the add functions hang their
// subcommands on app before app.parse(), and a command runs only after the log has started with
// the parsed level.
int main(int argc, char** argv) {
    Tool tool;
    CLI::App app(
        "zorvik: look at, check, split, pack, query and edit command containers: "
        "XML text whose root is cmd, with raw application data behind its first "
        "\"</cmd>\".\nFILE - means standard input, -o - standard output.",
        "zorvik");
    app.set_version_flag("--version", "zorvik " ZORVIK_VERSION_STRING);
    app.require_subcommand(1, 1);
    // Lets --log stand behind the subcommand too, as in "zorvik show job.bin --log d". Subcommands
    // inherit this setting when they are created, so it has to come before the add functions.
    app.fallthrough();
    std::string level;
    app.add_option("--log", level,
                   "show the library's log records of this run on standard error, "
                   "up to LEVEL: e (failures), i (notes) or d (diagnostics)")
        ->type_name("LEVEL")
        ->check(CLI::IsMember({"e", "i", "d"}));
    app.footer(
        "Exit status: 0 success, 1 failure, 2 wrong usage.\n"
        "\n"
        "Examples:\n"
        "  zorvik show job.bin\n"
        "  zorvik check queue/*.bin\n"
        "  zorvik query job.bin '//copies'\n"
        "  zorvik set job.bin '/cmd/copies' 3\n"
        "\n"
        "Run zorvik COMMAND --help for the options of a command.\n");

    std::vector<Command> commands = {
        addShowCommand(app, tool),    addCheckCommand(app, tool),  addSplitCommand(app, tool),
        addPackCommand(app, tool),    addQueryCommand(app, tool),  addSetCommand(app, tool),
        addSetAttrCommand(app, tool), addRemoveCommand(app, tool),
    };

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        const std::vector<std::string> unknown = app.remaining();
        // A mistyped command, as in "zorvik shwo job.bin", matches no subcommand and stays among
        // the remaining words, so the line names "shwo" instead of CLI11's general complaint about
        // a missing subcommand.
        if (app.get_subcommands().empty() && !unknown.empty()) {
            std::fprintf(stderr, "zorvik: unknown command \"%s\" (see zorvik --help)\n",
                         unknown.front().c_str());
            return kUsage;
        }
        std::fprintf(stderr, "zorvik: %s (see zorvik --help)\n", e.what());
        return kUsage;
    }

    // level is filled by app.parse() through the reference given to add_option; it is still empty
    // when --log was not used.
    tool.log.start(level);
    // Stays the exit status unless a command ran and returned its own. require_subcommand(1, 1)
    // lets exactly one through, so the loop does not overwrite one command's status with
    // another's.
    int status = kFailure;
    try {
        for (const Command& command : commands) {
            if (command.subcommand->parsed()) status = command.run();
        }
    } catch (const std::bad_alloc&) {
        status = tool.fail("zorvik", "out of memory");
    }
    tool.log.takeFailures();
    return status;
}
