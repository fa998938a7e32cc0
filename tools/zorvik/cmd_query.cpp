// zorvik query: prints each node an XPath expression selects: an element as
// XML (or its text with --text), an attribute as its value; or all of them
// as JSON. An expression of another type prints its value: a number, a
// string or a boolean.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "commands.h"
#include "documents.h"
#include "json_output.h"
#include "namespaces.h"
#include "selection.h"
#include "xpath_value.h"
#include "zorvik/zorvik.hpp"
#include "zorvik/zorvik_xpath_value.h"

namespace {

// CLI11 fills this in while it parses and query() reads it afterwards. The option rules let at
// most one of count, text and json be set.
struct QueryOptions {
    std::string file;
    std::string xpath;
    bool count = false;
    bool text = false;
    bool xmlInput = false;
    bool json = false;
    std::vector<std::string> namespaces;
};

// An expression that selects no element or attribute may be a number, a
// string or a boolean: its value is printed. Sets *handled when it was one.
int printValue(Tool& tool, const std::string& name, void* document, const QueryOptions& options,
               bool& handled) {
    handled = false;
    XPathValue value;
    // The expression is evaluated again here, this time for its type. A failure counts as handled,
    // so that query() returns this status and does not go on as if the selection were empty.
    if (!evaluateXPath(tool, name, document, options.xpath, value)) {
        handled = true;
        return kFailure;
    }
    // An empty node-set leaves handled false; query() then chooses between 0, [] and the error for
    // nothing selected.
    if (value.kind == ZORVIKX_NODESET) return kSuccess;
    handled = true;
    // With --count, an expression such as count(//item) ends here: its result is a number, so
    // there is no list of nodes to count.
    if (options.count)
        return tool.fail(name, "\"" + options.xpath + "\" gives " + kindName(value.kind) +
                                   ", not nodes to count");
    const std::string shown = options.json ? valueAsJson(value) : value.text;
    std::printf("%s\n", shown.c_str());
    // Standard output is buffered, so a full disk may show only at the flush; without this check a
    // lost result would end in success.
    return std::fflush(stdout) == 0 ? kSuccess : tool.fail("<stdout>", "cannot write");
}

int printNodes(Tool& tool, const std::string& name, const QueryOptions& options,
               const NodeList& nodes) {
    if (options.json) {
        std::string json;
        // The whole array is built before anything is printed, so a node that cannot be read
        // leaves no half array on standard output.
        if (!nodesAsJson(tool, name, nodes, json)) return kFailure;
        std::fputs(json.c_str(), stdout);
        return std::fflush(stdout) == 0 ? kSuccess : tool.fail("<stdout>", "cannot write");
    }
    for (const NodePtr& node : nodes) {
        std::string shown;
        // An attribute gives its value with or without --text. For an element's XML,
        // withNamespacesInScope() works on the string elementXml() has filled, so it comes second
        // and is skipped when elementXml() fails.
        const bool read = NodeIsAttribute(node.get())
                              ? attributeValue(tool, name, node.get(), shown)
                          : options.text ? elementText(tool, name, node.get(), shown)
                                         : elementXml(tool, name, node.get(), shown) &&
                                               withNamespacesInScope(tool, name, node.get(), shown);
        // Nodes are printed as they are read, so those before a failing one are already out when
        // the failure is returned.
        if (!read) return kFailure;
        std::printf("%s\n", shown.c_str());
    }
    return std::fflush(stdout) == 0 ? kSuccess : tool.fail("<stdout>", "cannot write");
}

int query(Tool& tool, const QueryOptions& options) {
    DocumentPtr document = loadDocument(
        tool, options.file, options.xmlInput ? InputForm::kXmlText : InputForm::kContainer);
    if (!document) return kFailure;
    const std::string name = inputName(options.file);
    // Prefixes must be bound before the first evaluation, or //s:part would meet a prefix nobody
    // has declared for it.
    if (!bindNamespaces(tool, name, document.get(), options.namespaces)) return kFailure;
    NodeList nodes;
    const Selected selected = selectNodes(tool, name, document.get(), options.xpath, nodes);
    if (selected == Selected::kFailed) return kFailure;
    // Two cases arrive here: an empty node-set, and an expression of another type such as
    // count(//item) > 2. printValue() tells them apart.
    if (selected == Selected::kNothing) {
        bool handled = false;
        const int status = printValue(tool, name, document.get(), options, handled);
        if (handled) return status;
    }
    // This comes before the check for an empty selection, so --count prints 0 and succeeds where
    // the plain form fails.
    if (options.count) {
        std::printf("%zu\n", nodes.size());
        return std::fflush(stdout) == 0 ? kSuccess : tool.fail("<stdout>", "cannot write");
    }
    // As with --count, an empty selection is an answer in JSON: [].
    if (selected == Selected::kNothing && !options.json)
        return failNothingSelected(tool, name, options.xpath);
    return printNodes(tool, name, options, nodes);
}

}  // namespace

Command addQueryCommand(CLI::App& app, Tool& tool) {
    // Shared, not local: the parser keeps references to these fields and fills them after this
    // function has returned.
    auto options = std::make_shared<QueryOptions>();
    CLI::App* sub = app.add_subcommand(
        "query",
        "Print what an XPath 1.0 expression gives: each selected node (elements as XML, "
        "attributes as their values), or its number, string or boolean; exit status 1 when "
        "it selects no node");
    sub->add_option("FILE", options->file, "container file, - for standard input")->required();
    sub->add_option("XPATH", options->xpath, "the expression; the document node is its context")
        ->required();
    CLI::Option* count =
        sub->add_flag("--count", options->count, "print the number of selected nodes only");
    CLI::Option* text =
        sub->add_flag("--text", options->text, "print an element's text, not its XML")
            ->excludes(count);
    sub->add_flag("--json", options->json,
                  "print JSON: an array, one object a node (kind, name, path, text or value), "
                  "or the value")
        ->excludes(count)
        ->excludes(text);
    addNamespaceOption(sub, options->namespaces);
    sub->add_flag("--xml", options->xmlInput, "read FILE as XML text only");
    sub->footer(
        "Example:\n"
        "  zorvik query job.bin '/cmd/copies'\n"
        "  zorvik query job.bin '//@name'\n"
        "  zorvik query --count job.bin '//item[@state=\"done\"]'\n"
        "  zorvik query job.bin 'count(//item) > 2'\n"
        "  zorvik query --json job.bin '//item'\n"
        "  zorvik query -N s=urn:example:s job.bin '//s:part'\n");
    // The lambda keeps the options alive by its copy of the pointer but holds tool by reference,
    // so tool must outlive the returned Command.
    return {sub, [&tool, options] { return query(tool, *options); }};
}
