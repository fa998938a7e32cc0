// The installed zorvik tool, run as a process: XPath failures told in
// words, namespace prefixes, and query's JSON output.
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace {

// A document with prefixed and default namespaces, a redeclared prefix and
// an unset default namespace.
const std::string kNamespaced =
    "<cmd xmlns:p=\"urn:p\" xmlns=\"urn:d\">"
    "<p:a x=\"1\"><b/></p:a>"
    "<p:c xmlns:p=\"urn:other\"/>"
    "<x xmlns=\"\"><y/></x>"
    "</cmd>";

class ToolQueryTest : public ToolTest {};

TEST_F(ToolQueryTest, AnXPathFailureIsToldInWords) {
    write("job.bin", kJob);
    const struct {
        std::string xpath, words;
    } cases[] = {
        {"//copies[", "invalid expression"},
        {"/cmd/@@", "invalid expression"},
        {"//svg:path", "undefined namespace prefix"},
        {"frobnicate(1)", "unregistered function"},
        {"$copies", "undefined variable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xpath);
        for (const char* command : {"query", "remove"}) {
            const ToolRun result = run({command, "job.bin", c.xpath});
            expectOneErrorLine(result, "zorvik: job.bin: cannot evaluate the XPath expression \"" +
                                           c.xpath + "\": " + c.words);
            EXPECT_EQ(result.err.find("code["), std::string::npos) << result.err;
        }
    }
    EXPECT_EQ(read("job.bin"), kJob);
}

// An element printed alone declares the namespaces its names use from
// outside it, so that the fragment is well-formed on its own.
TEST_F(ToolQueryTest, APrintedElementCarriesTheNamespaceDeclarationsItNeeds) {
    write("ns.bin", kNamespaced);
    write("attr.bin",
          "<cmd xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"><a q:z=\"1\"><p:b/></a>"
          "<c xmlns:q=\"urn:q2\" q:z=\"2\"/><d xml:lang=\"en\"/></cmd>");
    const struct {
        std::string file, xpath, out;
    } cases[] = {
        // The prefix and the default namespace of a descendant, from the root.
        {"ns.bin", "//p:a",
         "<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\" x=\"1\">\n    <b></b>\n</p:a>\n"},
        // The nearest declaration: the element's own one hides the root's.
        {"ns.bin", "//*[local-name()='c']", "<p:c xmlns:p=\"urn:other\"></p:c>\n"},
        // No namespace: nothing to declare.
        {"ns.bin", "//*[local-name()='y']", "<y></y>\n"},
        // A prefix used by an attribute or a descendant only; one declared
        // on the element is not repeated; xml needs no declaration.
        {"attr.bin", "//a",
         "<a xmlns:p=\"urn:p\" xmlns:q=\"urn:q\" q:z=\"1\">\n    <p:b></p:b>\n</a>\n"},
        {"attr.bin", "//c", "<c xmlns:q=\"urn:q2\" q:z=\"2\"></c>\n"},
        {"attr.bin", "//d", "<d xml:lang=\"en\"></d>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xpath);
        const ToolRun result = run({"query", c.file, c.xpath});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
    // The root keeps its declarations as they are, each once.
    const ToolRun root = run({"query", "ns.bin", "/*"});
    EXPECT_EQ(root.out.rfind("<cmd xmlns:p=\"urn:p\" xmlns=\"urn:d\">\n", 0), 0u) << root.out;
}

TEST_F(ToolQueryTest, AMalformedNamespaceBindingIsWrongUsage) {
    write("ns.bin", kNamespaced);
    for (const char* binding :
         {"p", "=urn:p", "1p=urn:p", "p:q=urn:p", "xmlns=urn:p", "p=", "p=a'b\"c"}) {
        SCOPED_TRACE(binding);
        const ToolRun result = run({"query", "-N", binding, "ns.bin", "/cmd"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        ASSERT_EQ(linesOf(result.err).size(), 1u) << result.err;
    }
    // A prefix the document declares keeps working beside bindings.
    const ToolRun declared = run({"query", "--count", "-N", "s=urn:s", "ns.bin", "//p:a"});
    EXPECT_EQ(declared.status, 0) << declared.err;
    EXPECT_EQ(declared.out, "1\n");
}

TEST_F(ToolQueryTest, JsonGivesOneObjectPerNodeWithKindNamePathAndText) {
    write("items.bin",
          "<cmd name=\"print\"><item id=\"1\">A</item><other/>"
          "<item id=\"2\">B<item id=\"3\">C</item></item></cmd>DATA");
    const ToolRun result = run({"query", "--json", "items.bin", "//item | //@id"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(
        result.out,
        "[\n"
        "  {\"kind\": \"element\", \"name\": \"item\", \"path\": \"/cmd[1]/item[1]\", "
        "\"text\": \"A\"},\n"
        "  {\"kind\": \"attribute\", \"name\": \"id\", \"path\": \"/cmd[1]/item[1]/@id\", "
        "\"value\": \"1\"},\n"
        "  {\"kind\": \"element\", \"name\": \"item\", \"path\": \"/cmd[1]/item[2]\", "
        "\"text\": \"BC\"},\n"
        "  {\"kind\": \"attribute\", \"name\": \"id\", \"path\": \"/cmd[1]/item[2]/@id\", "
        "\"value\": \"2\"},\n"
        "  {\"kind\": \"element\", \"name\": \"item\", \"path\": \"/cmd[1]/item[2]/item[1]\", "
        "\"text\": \"C\"},\n"
        "  {\"kind\": \"attribute\", \"name\": \"id\", \"path\": "
        "\"/cmd[1]/item[2]/item[1]/@id\", \"value\": \"3\"}\n"
        "]\n");
    // Each path selects its node alone.
    const struct {
        std::string path, out;
    } paths[] = {
        {"/cmd[1]/item[2]", "<item id=\"2\">B<item id=\"3\">C</item></item>\n"},
        {"/cmd[1]/item[2]/item[1]/@id", "3\n"},
    };
    for (const auto& p : paths) EXPECT_EQ(run({"query", "items.bin", p.path}).out, p.out);
    // An empty selection is an empty array.
    const ToolRun none = run({"query", "--json", "items.bin", "//nothing"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "[]\n");
}

TEST_F(ToolQueryTest, JsonStringsAreEscaped) {
    // Quote, backslash, tab, line break, carriage return (as references),
    // and UTF-8 as it is.
    write("text.xml",
          "<cmd><t a=\"q&quot;b\\s&#9;t\">line\nnext&#13;&#x7f;caf\xc3\xa9 \xe2\x82\xac</t></cmd>");
    const ToolRun result = run({"query", "--json", "--xml", "text.xml", "/cmd/t | //@a"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "[\n"
              "  {\"kind\": \"element\", \"name\": \"t\", \"path\": \"/cmd[1]/t[1]\", "
              "\"text\": \"line\\nnext\\r\x7f"
              "caf\xc3\xa9 \xe2\x82\xac\"},\n"
              "  {\"kind\": \"attribute\", \"name\": \"a\", \"path\": \"/cmd[1]/t[1]/@a\", "
              "\"value\": \"q\\\"b\\\\s\\tt\"}\n"
              "]\n");
}

TEST_F(ToolQueryTest, JsonExcludesCountAndText) {
    write("job.bin", kJob);
    for (const char* other : {"--count", "--text"}) {
        const ToolRun result = run({"query", "--json", other, "job.bin", "/cmd"});
        EXPECT_EQ(result.status, 2) << other;
    }
}

TEST_F(ToolQueryTest, AnExpressionOfAnyTypePrintsItsValueInXPathsForm) {
    write("items.bin",
          "<cmd name=\"print\"><item>A</item><item>B</item><copies>2</copies></cmd>DATA");
    const struct {
        std::string xpath, out, json;
    } cases[] = {
        {"count(//item)", "2", "2"},
        {"count(//nothing)", "0", "0"},
        {"sum(//copies) div 4", "0.5", "0.5"},
        {"1 div 8", "0.125", "0.125"},
        {"0 - 1 div 4", "-0.25", "-0.25"},
        {"1000 * 1000", "1000000", "1000000"},
        {"3.0", "3", "3"},
        {"-0", "0", "0"},
        // No JSON number for these: JSON strings.
        {"1 div 0", "Infinity", "\"Infinity\""},
        {"-1 div 0", "-Infinity", "\"-Infinity\""},
        {"number('x')", "NaN", "\"NaN\""},
        {"count(//item) > 1", "true", "true"},
        {"not(/cmd)", "false", "false"},
        {"string(/cmd/@name)", "print", "\"print\""},
        {"concat(//item[1], '\"', '\\', //item[2])", "A\"\\B", "\"A\\\"\\\\B\""},
        {"string(//nothing)", "", "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xpath);
        ToolRun result = run({"query", "items.bin", c.xpath});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, c.out + "\n");
        EXPECT_EQ(run({"query", "--text", "items.bin", c.xpath}).out, c.out + "\n");
        result = run({"query", "--json", "items.bin", c.xpath});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.json + "\n");
    }
    // An expression that starts with a minus follows "--".
    EXPECT_EQ(run({"query", "items.bin", "--", "-(1 div 4)"}).out, "-0.25\n");
    // A value has no nodes to count.
    expectOneErrorLine(run({"query", "--count", "items.bin", "count(//item)"}),
                       "zorvik: items.bin: \"count(//item)\" gives a number, not nodes to count");
    // Text nodes are still no element or attribute.
    expectOneErrorLine(run({"query", "items.bin", "//item/text()"}),
                       "zorvik: items.bin: \"//item/text()\" selects no element or attribute");
}

// -N binds prefixes the document does not declare, or declares for other
// URIs, for query and the edits.
TEST_F(ToolQueryTest, NamespaceBindingsServeTheExpression) {
    write("ns.bin", kNamespaced + "DATA");
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"query", "-N", "q=urn:p", "ns.bin", "//q:a/@x"}, "1\n"},
        {{"query", "--count", "-N", "q=urn:p", "-N", "r=urn:other", "ns.bin", "//q:a | //r:c"},
         "2\n"},
        {{"query", "-N", "d=urn:d", "ns.bin", "count(/d:cmd/q:a)", "-N", "q=urn:p"}, "1\n"},
        // A binding hides the document's own declaration of the prefix.
        {{"query", "--count", "-N", "p=urn:other", "ns.bin", "//p:c"}, "1\n"},
        {{"query", "--namespace", "u=urn:none", "ns.bin", "count(//u:a)"}, "0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 1]);
        const ToolRun result = run(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
    // Without the binding the prefix is unknown.
    expectOneErrorLine(run({"query", "ns.bin", "//q:a"}),
                       "zorvik: ns.bin: cannot evaluate the XPath expression \"//q:a\": undefined "
                       "namespace prefix q");
    // An edit through a bound prefix keeps the application data.
    ASSERT_EQ(run({"set", "-N", "q=urn:p", "ns.bin", "//q:a/@x", "2"}).status, 0);
    EXPECT_EQ(run({"query", "ns.bin", "string(//p:a/@x)"}).out, "2\n");
    EXPECT_EQ(run({"split", "ns.bin", "--data", "-"}).out, "DATA");
}

}  // namespace
