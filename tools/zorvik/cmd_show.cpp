// zorvik show: the XML part pretty-printed, then the application data's size
// and its first bytes as a hex dump.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "commands.h"
#include "documents.h"
#include "hex_dump.h"

namespace {

// The parser refuses xmlOnly together with dataOnly, so show() has at least one part to print.
struct ShowOptions {
    std::string file;
    bool xmlOnly = false;
    bool dataOnly = false;
    bool xmlInput = false;
    size_t hexBytes = 64;
};

// A number of bytes: decimal digits only, so that "-5" is no huge number.
CLI::Validator byteCount() {
    // CLI11 takes an empty string from a validator as acceptance and any other string as the error
    // message.
    return CLI::Validator(
        [](std::string& value) -> std::string {
            // With at most 18 digits the value stays below 10^18, which a 64-bit size_t holds, so
            // the conversion that follows cannot overflow there.
            const bool digits = !value.empty() && value.size() <= 18 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            return digits ? std::string() : "\"" + value + "\" is not a number of bytes";
        },
        "");
}

int show(Tool& tool, const ShowOptions& options) {
    DocumentPtr document = loadDocument(
        tool, options.file, options.xmlInput ? InputForm::kXmlText : InputForm::kContainer);
    if (!document) return kFailure;
    const std::string name = inputName(options.file);
    if (!options.dataOnly) {
        std::string text;
        if (!xmlText(tool, name, document.get(), text)) return kFailure;
        std::printf("%s\n", text.c_str());
    }
    if (!options.xmlOnly) {
        Bytes data;
        if (!applicationData(tool, name, document.get(), data)) return kFailure;
        std::printf("application data: %zu bytes\n", data.size());
        // The smaller of the two sizes: 100 bytes of data with the default of 64 give a dump of 64
        // and "... 36 more bytes", while 40 bytes are dumped whole without that line.
        const size_t shown = data.size() < options.hexBytes ? data.size() : options.hexBytes;
        std::fputs(hexDump(data.data(), shown).c_str(), stdout);
        if (shown < data.size()) std::printf("... %zu more bytes\n", data.size() - shown);
    }
    // The results of the prints above are not checked one by one; a write error held back by
    // buffering is caught at this flush.
    return std::fflush(stdout) == 0 ? kSuccess : tool.fail("<stdout>", "cannot write");
}

}  // namespace

Command addShowCommand(CLI::App& app, Tool& tool) {
    // The parser writes into these fields after this function has returned, so they live on the
    // heap, kept alive by the lambda below.
    auto options = std::make_shared<ShowOptions>();
    CLI::App* sub = app.add_subcommand(
        "show",
        "Print the XML part pretty-printed, then the size of the application data "
        "and its first bytes as a hex dump");
    sub->add_option("FILE", options->file, "container file, - for standard input")->required();
    CLI::Option* xmlOnly = sub->add_flag("--xml-only", options->xmlOnly, "print the XML part only");
    sub->add_flag("--data-only", options->dataOnly, "print the application data only")
        ->excludes(xmlOnly);
    sub->add_option("--hex", options->hexBytes, "bytes of application data to dump (default 64)")
        ->type_name("N")
        ->check(byteCount());
    sub->add_flag("--xml", options->xmlInput,
                  "read FILE as XML text only, without application data");
    sub->footer(
        "Example:\n"
        "  zorvik show job.bin\n"
        "  zorvik show --data-only --hex 256 job.bin\n");
    return {sub, [&tool, options] { return show(tool, *options); }};
}
