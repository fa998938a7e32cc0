// zorvik check: loads each file and says OK, or the error code, its meaning
// and the reason the library logged.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <vector>

#include "commands.h"
#include "documents.h"

namespace {

struct CheckOptions {
    std::vector<std::string> files;
    bool xmlInput = false;
};

// One bad file does not end the run: the loop goes on and the status stays kFailure, even when
// later files load.
int check(Tool& tool, const CheckOptions& options) {
    int status = kSuccess;
    for (const std::string& file : options.files) {
        DocumentPtr document = loadDocument(
            tool, file, options.xmlInput ? InputForm::kXmlText : InputForm::kContainer);
        if (document) {
            std::printf("%s: OK\n", inputName(file).c_str());
        } else {
            // loadDocument has already reported the cause through the tool, so nothing is printed
            // here.
            status = kFailure;
        }
        // Flushing after each file keeps the OK lines in step with messages on standard error when
        // standard output is redirected and therefore buffered.
        std::fflush(stdout);
    }
    return status;
}

}  // namespace

// The parser fills options after this function has returned. The lambda holds its own shared_ptr,
// which keeps the bound fields alive until the command runs.
Command addCheckCommand(CLI::App& app, Tool& tool) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* sub =
        app.add_subcommand("check",
                           "Load each file as a container and say OK, or why it does not load "
                           "(on standard error); exit status 1 when any fails");
    sub->add_option("FILE", options->files, "files to check, - for standard input")->required();
    sub->add_flag("--xml", options->xmlInput, "read the files as XML text only");
    sub->footer(
        "Example:\n"
        "  zorvik check job.bin queue/*.bin\n"
        "  zorvik check --xml settings.xml\n");
    return {sub, [&tool, options] { return check(tool, *options); }};
}
