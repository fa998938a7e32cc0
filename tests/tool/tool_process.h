// Runs the installed zorvik tool as a process: arguments, standard input,
// and what it wrote to standard output and standard error, with its exit
// status, as a shell user sees them.
#ifndef ZORVIK_TESTS_TOOL_PROCESS_H
#define ZORVIK_TESTS_TOOL_PROCESS_H

#include <string>
#include <vector>

struct ToolRun {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// Runs the tool in directory cwd with the given standard input.
ToolRun runTool(const std::string& cwd, const std::vector<std::string>& args,
                const std::string& input = "");

// The lines of a text without their line ends.
std::vector<std::string> linesOf(const std::string& text);

#endif
