// zorvik query: prints each node an XPath expression selects: an element as
// XML (or its text with --text), an attribute as its value; or all of them
// as JSON.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "commands.h"
#include "documents.h"
#include "json_output.h"
#include "namespaces.h"
#include "selection.h"
#include "zorvik/zorvik.hpp"

namespace {

struct QueryOptions {
    std::string file;
    std::string xpath;
    bool count = false;
    bool text = false;
    bool xmlInput = false;
    bool json = false;
    std::vector<std::string> namespaces;
};

int query(Tool& tool, const QueryOptions& options) {
    DocumentPtr document = loadDocument(
        tool, options.file, options.xmlInput ? InputForm::kXmlText : InputForm::kContainer);
    if (!document) return kFailure;
    const std::string name = inputName(options.file);
    if (!bindNamespaces(tool, name, document.get(), options.namespaces)) return kFailure;
    NodeList nodes;
    const Selected selected = selectNodes(tool, name, document.get(), options.xpath, nodes);
    if (selected == Selected::kFailed) return kFailure;
    if (options.count) {
        std::printf("%zu\n", nodes.size());
        return kSuccess;
    }
    // As with --count, an empty selection is an answer in JSON: [].
    if (selected == Selected::kNothing && !options.json)
        return failNothingSelected(tool, name, options.xpath);

    if (options.json) {
        std::string json;
        if (!nodesAsJson(tool, name, nodes, json)) return kFailure;
        std::fputs(json.c_str(), stdout);
        return std::fflush(stdout) == 0 ? kSuccess : tool.fail("<stdout>", "cannot write");
    }
    for (const NodePtr& node : nodes) {
        std::string shown;
        const bool read = NodeIsAttribute(node.get())
                              ? attributeValue(tool, name, node.get(), shown)
                          : options.text ? elementText(tool, name, node.get(), shown)
                                         : elementXml(tool, name, node.get(), shown) &&
                                               withNamespacesInScope(tool, name, node.get(), shown);
        if (!read) return kFailure;
        std::printf("%s\n", shown.c_str());
    }
    return std::fflush(stdout) == 0 ? kSuccess : tool.fail("<stdout>", "cannot write");
}

}  // namespace

Command addQueryCommand(CLI::App& app, Tool& tool) {
    auto options = std::make_shared<QueryOptions>();
    CLI::App* sub = app.add_subcommand(
        "query",
        "Print each node an XPath 1.0 expression selects: elements as XML, attributes "
        "as their values; exit status 1 when it selects nothing");
    sub->add_option("FILE", options->file, "container file, - for standard input")->required();
    sub->add_option("XPATH", options->xpath, "the expression; the document node is its context")
        ->required();
    CLI::Option* count =
        sub->add_flag("--count", options->count, "print the number of selected nodes only");
    CLI::Option* text =
        sub->add_flag("--text", options->text, "print an element's text, not its XML")
            ->excludes(count);
    sub->add_flag("--json", options->json,
                  "print a JSON array, one object a node: kind, name, path, text or value")
        ->excludes(count)
        ->excludes(text);
    addNamespaceOption(sub, options->namespaces);
    sub->add_flag("--xml", options->xmlInput, "read FILE as XML text only");
    sub->footer(
        "Example:\n"
        "  zorvik query job.bin '/cmd/copies'\n"
        "  zorvik query job.bin '//@name'\n"
        "  zorvik query --count job.bin '//item[@state=\"done\"]'\n"
        "  zorvik query --json job.bin '//item'\n"
        "  zorvik query -N s=urn:example:s job.bin '//s:part'\n");
    return {sub, [&tool, options] { return query(tool, *options); }};
}
