// zorvik pack: XML text and optional application data into one container.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "commands.h"
#include "documents.h"
#include "zorvik/zorvik.h"

namespace {

struct PackOptions {
    std::string xmlFile;
    std::string dataFile;
    std::string output;
};

// The container must split where it was joined: the XML part ends with the
// document's first "</cmd>" (the root's end tag), or a reader would cut the
// document short and take the rest for application data.
bool readsBack(const Bytes& container, const std::string& xml, const Bytes& data) {
    char* xmlPart = nullptr;
    unsigned long xmlSize = 0;
    unsigned char* dataPart = nullptr;
    unsigned long dataSize = 0;
    const unsigned int code = DivideXMLandAppData(container.data(), container.size(), &xmlPart,
                                                  &xmlSize, &dataPart, &dataSize);
    const bool same = code == 0 && xmlSize == xml.size() && dataSize == data.size() &&
                      (dataSize == 0 || std::memcmp(dataPart, data.data(), dataSize) == 0);
    std::free(xmlPart);
    std::free(dataPart);
    return same;
}

int pack(Tool& tool, const PackOptions& options) {
    if (options.xmlFile == "-" && options.dataFile == "-")
        return tool.fail("<stdin>", "only one input can come from standard input");
    DocumentPtr document = loadDocument(tool, options.xmlFile, InputForm::kXmlText);
    if (!document) return kFailure;

    Bytes data;
    std::string error;
    if (!options.dataFile.empty() && !readInput(options.dataFile, data, error))
        return tool.fail(inputName(options.dataFile), error);
    tool.log.takeFailures();
    const unsigned int code =
        SetAppData(document.get(), data.empty() ? nullptr : data.data(), data.size());
    if (code != 0)
        return tool.failWithCode(inputName(options.dataFile), "cannot take the data", code);

    const std::string name = inputName(options.xmlFile);
    Bytes container;
    std::string xml;
    if (!xmlText(tool, name, document.get(), xml)) return kFailure;
    // The library refuses a container that would not read back (code 1).
    unsigned int refused = 0;
    GetXMLandAppDataBin(document.get(), nullptr, 0, &refused);
    if (refused != 1 && !containerBytes(tool, name, document.get(), container)) return kFailure;
    if (refused == 1 || !readsBack(container, xml, data)) {
        tool.log.takeFailures();  // the library's records: the line below says it better
        return tool.fail(name,
                         "cannot be a container: the XML text must end with its first \"</cmd>\" "
                         "(the root element cmd, with no other \"</cmd>\" before its end)");
    }
    if (!writeOutput(options.output, container.data(), container.size(), error))
        return tool.fail(outputName(options.output), error);
    return kSuccess;
}

}  // namespace

Command addPackCommand(CLI::App& app, Tool& tool) {
    auto options = std::make_shared<PackOptions>();
    CLI::App* sub =
        app.add_subcommand("pack", "Join XML text and application data into one container");
    sub->add_option("XML", options->xmlFile, "XML text whose root is cmd, - for standard input")
        ->required();
    sub->add_option("DATA", options->dataFile,
                    "application data (raw bytes), - for standard input");
    sub->add_option("-o,--output", options->output, "the container to write, - for standard output")
        ->type_name("OUT")
        ->required();
    sub->footer(
        "Example:\n"
        "  zorvik pack job.xml job.data -o job.bin\n"
        "  zorvik pack job.xml -o - | zorvik show -\n");
    return {sub, [&tool, options] { return pack(tool, *options); }};
}
