// zorvik split: a container into its XML part and its application data, the
// bytes exactly as they stand in the container.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "commands.h"
#include "documents.h"
#include "zorvik/zorvik.h"

namespace {

// An empty xmlOut or dataOut means that part was not asked for.
struct SplitOptions {
    std::string file;
    std::string xmlOut;
    std::string dataOut;
};

// Checks the options before reading anything, loads the bytes once as a test, then has the library
// divide the same bytes. The loaded document is dropped at once: the parts come from the input,
// not from a serialized document.
int split(Tool& tool, const SplitOptions& options) {
    Bytes bytes;
    std::string error;
    const std::string name = inputName(options.file);
    // The parser accepts each option alone, so the rule that at least one is needed is enforced
    // here, with the usage status instead of a failure.
    if (options.xmlOut.empty() && options.dataOut.empty()) {
        std::fprintf(stderr,
                     "zorvik: split needs --xml, --data or both (see zorvik split --help)\n");
        return kUsage;
    }
    if (options.xmlOut == "-" && options.dataOut == "-")
        return tool.fail("<stdout>", "only one part can go to standard output");
    // Read into memory here and passed to loadBytes, because standard input could not be read a
    // second time for the division.
    if (!readInput(options.file, bytes, error)) return tool.fail(name, error);
    // Only a container that loads is split.
    if (!loadBytes(tool, options.file, bytes, InputForm::kContainer)) return kFailure;

    char* xml = nullptr;
    unsigned long xmlSize = 0;
    unsigned char* data = nullptr;
    unsigned long dataSize = 0;
    tool.log.takeFailures();
    const unsigned int code =
        DivideXMLandAppData(bytes.data(), bytes.size(), &xml, &xmlSize, &data, &dataSize);
    // The library's buffers come from malloc and are owned from here, before the code is checked,
    // so every return below frees them. A pointer still null is left alone by unique_ptr.
    std::unique_ptr<char, decltype(&std::free)> xmlOwner(xml, &std::free);
    std::unique_ptr<unsigned char, decltype(&std::free)> dataOwner(data, &std::free);
    if (code != 0) return tool.failWithCode(name, "cannot split the container", code);

    // Written by size, not up to a NUL. The XML part goes first, so it stays in place if writing
    // the data then fails.
    if (!options.xmlOut.empty() &&
        !writeOutput(options.xmlOut, reinterpret_cast<const unsigned char*>(xml), xmlSize, error))
        return tool.fail(outputName(options.xmlOut), error);
    // A container without application data still produces the requested file, with 0 bytes.
    if (!options.dataOut.empty() && !writeOutput(options.dataOut, data, dataSize, error))
        return tool.fail(outputName(options.dataOut), error);
    return kSuccess;
}

}  // namespace

Command addSplitCommand(CLI::App& app, Tool& tool) {
    auto options = std::make_shared<SplitOptions>();
    CLI::App* sub = app.add_subcommand(
        "split", "Write a container's XML part and its application data to two files");
    sub->add_option("FILE", options->file, "container file, - for standard input")->required();
    sub->add_option("--xml", options->xmlOut, "where the XML part goes, - for standard output")
        ->type_name("OUT.xml");
    sub->add_option("--data", options->dataOut,
                    "where the application data goes, - for standard output")
        ->type_name("OUT.bin");
    sub->footer(
        "Example:\n"
        "  zorvik split job.bin --xml job.xml --data job.data\n"
        "  zorvik pack job.xml job.data -o job.bin     # and back\n");
    // split takes options by reference; the shared_ptr captured by value keeps that object alive
    // until then.
    return {sub, [&tool, options] { return split(tool, *options); }};
}
