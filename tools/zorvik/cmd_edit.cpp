// zorvik set, set-attr and remove: edits on the nodes an XPath expression
// selects. The file is written back atomically (or to -o OUT) with its
// application data, and only when every edit succeeded.
#include <CLI/CLI.hpp>

#include <memory>

#include "commands.h"
#include "documents.h"
#include "namespaces.h"
#include "selection.h"
#include "zorvik/zorvik.hpp"

namespace {

enum class Edit { kSetValue, kSetAttribute, kRemove };

// One set of options serves all three commands: name is filled only by set-attr, and value stays
// empty for remove.
struct EditOptions {
    std::string file;
    std::string xpath;
    std::string name;
    std::string value;
    std::string output;
    bool xmlInput = false;
    std::vector<std::string> namespaces;
};

int checkEditCode(Tool& tool, const std::string& file, const char* what, unsigned int code) {
    return code == 0 ? kSuccess : tool.failWithCode(file, what, code);
}

// An attribute is removed through its element and by name, so both are looked up from the
// attribute's handle first. The element handle is owned by NodePtr and released on return.
int removeNode(Tool& tool, const std::string& file, void* node) {
    if (NodeIsAttribute(node)) {
        std::string attribute;
        if (!attributeName(tool, file, node, attribute)) return kFailure;
        unsigned int code = 0;
        NodePtr element(GetParentNode(node, &code));
        if (!element) return tool.failWithCode(file, "cannot find the attribute's element", code);
        return checkEditCode(tool, file, "cannot remove the attribute",
                             RemoveAttribute(element.get(), attribute.c_str()));
    }
    return checkEditCode(tool, file, "cannot remove the element", RemoveElement(node));
}

// Loads the document, binds prefixes, selects, checks all nodes, edits them and writes once. Each
// failure returns before writeContainer, so a failed third edit also discards the first two, which
// existed only in memory.
int edit(Tool& tool, Edit kind, const EditOptions& options) {
    DocumentPtr document = loadDocument(
        tool, options.file, options.xmlInput ? InputForm::kXmlText : InputForm::kContainer);
    if (!document) return kFailure;
    const std::string file = inputName(options.file);
    if (!bindNamespaces(tool, file, document.get(), options.namespaces)) return kFailure;
    NodeList nodes;
    const Selected selected = selectNodes(tool, file, document.get(), options.xpath, nodes);
    if (selected == Selected::kFailed) return kFailure;
    // An expression that matches nothing is a failure, not a successful edit of zero nodes, and
    // nothing is written.
    if (selected == Selected::kNothing) return failNothingSelected(tool, file, options.xpath);

    // Refused before anything changes.
    for (const NodePtr& node : nodes) {
        if (kind == Edit::kSetAttribute && NodeIsAttribute(node.get()))
            return tool.fail(file, "\"" + options.xpath +
                                       "\" selects an attribute: set-attr "
                                       "needs elements");
        if (kind == Edit::kRemove && !NodeIsAttribute(node.get()) && isRootElement(node.get()))
            return tool.fail(file, "cannot remove the root element");
    }

    // Starts only after the loop above has accepted every node, so a root element late in the
    // selection stops remove before earlier nodes are touched.
    for (const NodePtr& node : nodes) {
        tool.log.takeFailures();
        int status = kSuccess;
        switch (kind) {
        case Edit::kSetValue:
            // Decided per node, because one expression can select both kinds, as '//item |
            // //@state' does.
            status = NodeIsAttribute(node.get())
                         ? checkEditCode(tool, file, "cannot set the attribute's value",
                                         PutAttributeValue(node.get(), options.value.c_str()))
                         : checkEditCode(tool, file, "cannot set the element's text",
                                         SetElementValue(node.get(), options.value.c_str(), 0));
            break;
        case Edit::kSetAttribute:
            status = checkEditCode(
                tool, file, "cannot set the attribute",
                SetAttribute(node.get(), options.name.c_str(), options.value.c_str()));
            break;
        case Edit::kRemove: status = removeNode(tool, file, node.get()); break;
        }
        if (status != kSuccess) return status;
    }
    // Releases the node handles, which are no longer needed, before the document is written.
    nodes.clear();
    return writeContainer(tool, options.file, options.output, document.get());
}

// Positional arguments are matched in the order they are added. FILE and XPATH come first here, so
// callers add NAME and VALUE afterwards. The parser writes into options by reference, so that
// object must outlive parsing.
CLI::App* addEditCommand(CLI::App& app, const char* name, const char* description,
                         EditOptions& options) {
    CLI::App* sub = app.add_subcommand(name, description);
    sub->add_option("FILE", options.file,
                    "container file, - for standard input (the result then goes to standard "
                    "output)")
        ->required();
    sub->add_option("XPATH", options.xpath, "the nodes to change (XPath 1.0)")->required();
    return sub;
}

// Kept apart from addEditCommand so that each command can register its own positional arguments
// before the options they all share.
void addOutputOptions(CLI::App* sub, EditOptions& options) {
    sub->add_option("-o,--output", options.output,
                    "write the result there (- for standard output), not back into FILE")
        ->type_name("OUT");
    sub->add_flag("--xml", options.xmlInput, "read FILE as XML text only");
    addNamespaceOption(sub, options.namespaces);
}

}  // namespace

// The returned lambda holds a copy of the shared pointer, which keeps the options alive after this
// function returns, through parsing and until the command runs. Tool is captured by reference and
// must outlive the command.
Command addSetCommand(CLI::App& app, Tool& tool) {
    auto options = std::make_shared<EditOptions>();
    CLI::App* sub = addEditCommand(
        app, "set",
        "Set the text of each selected element (its whole content) or the value of each "
        "selected attribute",
        *options);
    sub->add_option("VALUE", options->value, "the new text")->required();
    addOutputOptions(sub, *options);
    sub->footer(
        "Example:\n"
        "  zorvik set job.bin /cmd/copies 3\n"
        "  zorvik set job.bin '/cmd/@name' scan -o new.bin\n");
    return {sub, [&tool, options] { return edit(tool, Edit::kSetValue, *options); }};
}

Command addSetAttrCommand(CLI::App& app, Tool& tool) {
    auto options = std::make_shared<EditOptions>();
    CLI::App* sub = addEditCommand(
        app, "set-attr", "Set an attribute on each selected element (added or replaced)", *options);
    // NAME must be added before VALUE: in "set-attr job.bin '//item[1]' state done", "state"
    // becomes the name and "done" the value.
    sub->add_option("NAME", options->name, "the attribute's name")->required();
    sub->add_option("VALUE", options->value, "its value")->required();
    addOutputOptions(sub, *options);
    sub->footer(
        "Example:\n"
        "  zorvik set-attr job.bin '//item[1]' state done\n");
    return {sub, [&tool, options] { return edit(tool, Edit::kSetAttribute, *options); }};
}

// Adds no positional arguments beyond FILE and XPATH. The root element is refused in edit, as this
// is known only once the expression has been evaluated.
Command addRemoveCommand(CLI::App& app, Tool& tool) {
    auto options = std::make_shared<EditOptions>();
    CLI::App* sub = addEditCommand(
        app, "remove", "Remove each selected element (not the root) or attribute", *options);
    addOutputOptions(sub, *options);
    sub->footer(
        "Example:\n"
        "  zorvik remove job.bin '//item[@state=\"done\"]'\n"
        "  zorvik remove job.bin '/cmd/@debug'\n");
    return {sub, [&tool, options] { return edit(tool, Edit::kRemove, *options); }};
}
