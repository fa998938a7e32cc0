// One function per subcommand: it adds the subcommand with its options and
// help to the tool's parser and returns what runs it once the command line
// has been parsed.
#ifndef ZORVIK_TOOL_COMMANDS_H
#define ZORVIK_TOOL_COMMANDS_H

#include <functional>

#include "tool.h"

namespace CLI {
class App;
}

struct Command {
    CLI::App* subcommand;
    std::function<int()> run;
};

Command addShowCommand(CLI::App& app, Tool& tool);
Command addCheckCommand(CLI::App& app, Tool& tool);
Command addSplitCommand(CLI::App& app, Tool& tool);
Command addPackCommand(CLI::App& app, Tool& tool);
Command addQueryCommand(CLI::App& app, Tool& tool);
Command addSetCommand(CLI::App& app, Tool& tool);
Command addSetAttrCommand(CLI::App& app, Tool& tool);
Command addRemoveCommand(CLI::App& app, Tool& tool);

#endif
