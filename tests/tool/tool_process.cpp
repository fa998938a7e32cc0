/*
 * Runs the tool in a child process whose standard streams are files in the working directory, then
 * reads these back into a ToolRun and deletes them. A run that cannot be started or waited for
 * keeps the status -1.
 */
#include "tool_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ToolRun runTool(const std::string& cwd, const std::vector<std::string>& args,
                const std::string& input) {
    // Files, not pipes: a tool that writes much cannot block on a full pipe.
    const std::string in = cwd + "/.stdin", out = cwd + "/.stdout", err = cwd + "/.stderr";
    std::ofstream(in, std::ios::binary) << input;

    std::vector<std::string> argv = {ZORVIK_INSTALLED_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // The pointers refer into the strings of argv, so argv must not change from here until execv,
    // which needs the null pointer at the end.
    for (std::string& arg : argv) pointers.push_back(&arg[0]);
    pointers.push_back(nullptr);

    ToolRun run;
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        const int fdIn = open(in.c_str(), O_RDONLY);
        const int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The streams are opened before chdir, so a relative cwd still leads to them.
        if (fdIn < 0 || fdOut < 0 || fdErr < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        dup2(fdIn, 0);
        dup2(fdOut, 1);
        dup2(fdErr, 2);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return run;
    // A tool killed by signal 11 gives 139, as in a shell.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = slurp(out);
    run.err = slurp(err);
    unlink(in.c_str());
    unlink(out.c_str());
    unlink(err.c_str());
    return run;
}

// A line end at the end of the text adds no empty last line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}
