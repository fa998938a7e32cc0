// zorvik::Document: loading from every source, the document's texts and
// bytes, application data, saving, XPath from the document, and how each
// failure reaches the caller (a zorvik::error, or the std::error_code of the
// non-throwing overload, both with the library's code).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "zorvik/document.hpp"

namespace {

using zorvik::Document;
using zorvik::errc;

std::vector<unsigned char> bytesOf(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

std::string textOf(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CppDocument, EverySourceLoadsTheSameTree) {
    ScratchDir dir;
    const std::string xml = "<cmd><item id=\"a\">1</item></cmd>";
    std::ofstream(dir.file("in.xml")) << xml;
    const std::vector<unsigned char> container = bytesOf(xml + "DATA");

    std::vector<Document> docs;
    docs.push_back(Document::from_container(container.data(), container.size()));
    docs.push_back(Document::from_xml(xml));
    docs.push_back(Document::from_file(dir.file("in.xml")));
    for (const Document& doc : docs) {
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc.root().name(), "cmd");
        EXPECT_EQ(doc.select("/cmd/item").at(0).attribute("id"), "a");
    }
    EXPECT_EQ(textOf(docs[0].app_data()), "DATA");
    EXPECT_TRUE(docs[1].app_data().empty());

    const Document made = Document::create("cmd");
    EXPECT_EQ(made.root().name(), "cmd");
    EXPECT_TRUE(made.root().children().empty());
}

// Each failed load, as an exception and as an error code; the code is the
// library's own.
TEST(CppDocument, FailedLoadsGiveTheLibrarysCode) {
    struct Case {
        const char* what;
        std::function<Document(std::error_code*)> load;
        errc expected;
    };
    static const char kSelfClosed[] = "<cmd/>";
    static const char kOpen[] = "<cmd><a>";
    const std::vector<Case> cases = {
        {"a self-closed root is no container",
         [](std::error_code* ec) {
             return ec ? Document::from_container(kSelfClosed, 6, *ec)
                       : Document::from_container(kSelfClosed, 6);
         },
         errc::failed},
        {"a root that never closes",
         [](std::error_code* ec) {
             return ec ? Document::from_container(kOpen, 8, *ec)
                       : Document::from_container(kOpen, 8);
         },
         errc::root_never_closes},
        {"no bytes",
         [](std::error_code* ec) {
             return ec ? Document::from_container(nullptr, 0, *ec)
                       : Document::from_container(nullptr, 0);
         },
         errc::bad_parameter},
        {"malformed XML text",
         [](std::error_code* ec) {
             return ec ? Document::from_xml("<cmd><a></cmd>", *ec)
                       : Document::from_xml("<cmd><a></cmd>");
         },
         errc::failed},
        {"a missing file",
         [](std::error_code* ec) {
             return ec ? Document::from_file("/nonexistent/zorvik/in.xml", *ec)
                       : Document::from_file("/nonexistent/zorvik/in.xml");
         },
         errc::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec = make_error_code(errc::nothing_selected);
        Document doc = c.load(&ec);
        EXPECT_FALSE(doc);
        EXPECT_EQ(ec, make_error_code(c.expected));
        EXPECT_EQ(&ec.category(), &zorvik::category());
        try {
            c.load(nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const zorvik::error& e) {
            EXPECT_EQ(e.code(), make_error_code(c.expected));
            // A std::system_error whose text names the handle function.
            const std::system_error& base = e;
            EXPECT_NE(std::string(base.what()).find("CreateDoc"), std::string::npos) << e.what();
        }
    }
}

TEST(CppDocument, SuccessClearsAnEarlierErrorCode) {
    std::error_code ec = make_error_code(errc::failed);
    const Document doc = Document::from_xml("<cmd/>", ec);
    EXPECT_FALSE(ec);
    const std::string xml = doc.xml(ec);
    EXPECT_FALSE(ec);
    EXPECT_NE(xml.find("<cmd"), std::string::npos);
}

TEST(CppDocument, CategoryNamesTheLibraryAndItsCodes) {
    EXPECT_STREQ(zorvik::category().name(), "zorvik");
    EXPECT_EQ(make_error_code(errc::nothing_selected).message(), "nothing selected");
    EXPECT_EQ(make_error_code(errc::root_never_closes).message(), "the root element never closes");
    // An enum value converts like std::errc does.
    const std::error_code ec = errc::bad_parameter;
    EXPECT_EQ(ec.value(), 2);
    EXPECT_NE(ec, std::make_error_code(std::errc::invalid_argument));
}

// Application data of every shape survives a change of the tree and a write
// and read of the container: bytes of any value, "</cmd>" among them.
TEST(CppDocument, ContainerKeepsApplicationData) {
    const std::vector<std::string> payloads = {std::string("\x00\x01\xff", 3), "</cmd>tail",
                                               std::string(100000, 'x'), "\n"};
    for (const std::string& payload : payloads) {
        SCOPED_TRACE(payload.size());
        const std::vector<unsigned char> in = bytesOf("<cmd><copies>1</copies></cmd>" + payload);
        Document doc = Document::from_container(in.data(), in.size());
        doc.select("//copies").at(0).set_value("2");
        const Document again = Document::from_container(doc.container());
        EXPECT_EQ(textOf(again.app_data()), payload);
        EXPECT_EQ(again.select("//copies").at(0).value(), "2");
    }
}

TEST(CppDocument, SetAppDataReplacesAndClears) {
    Document doc = Document::create("cmd");
    const unsigned char raw[] = {0, 1, 2};
    doc.set_app_data(raw, sizeof raw);
    EXPECT_EQ(doc.app_data(), std::vector<unsigned char>(raw, raw + 3));
    doc.set_app_data(std::vector<unsigned char>{9});
    EXPECT_EQ(doc.app_data(), std::vector<unsigned char>{9});
    doc.set_app_data(std::string_view("text"));
    EXPECT_EQ(textOf(doc.app_data()), "text");
    // A null pointer with no bytes clears, as an empty vector does.
    doc.set_app_data(nullptr, 0);
    EXPECT_TRUE(doc.app_data().empty());
    doc.set_app_data("x", 1);
    doc.set_app_data(std::vector<unsigned char>{});
    EXPECT_TRUE(doc.app_data().empty());
    // The container of a new document ends with its data.
    doc.set_app_data(std::string_view("DATA"));
    const std::string container = textOf(doc.container());
    EXPECT_EQ(container.substr(container.size() - 10), "</cmd>DATA");
}

TEST(CppDocument, ContainerRefusedWhenItWouldNotReadBack) {
    // A root that is not cmd cannot travel as a container; the XML text is still there.
    const Document doc = Document::from_xml("<other/>");
    std::error_code ec;
    EXPECT_TRUE(doc.container(ec).empty());
    EXPECT_EQ(ec, errc::failed);
    EXPECT_THROW(doc.container(), zorvik::error);
    EXPECT_NE(doc.xml().find("<other"), std::string::npos);
}

TEST(CppDocument, SaveWritesTheXmlTextOnly) {
    ScratchDir dir;
    const std::vector<unsigned char> in = bytesOf("<cmd><a>1</a></cmd>DATA");
    const Document doc = Document::from_container(in.data(), in.size());
    doc.save(dir.file("out.xml"));
    const std::string written = readFile(dir.file("out.xml"));
    EXPECT_EQ(written.find("DATA"), std::string::npos);
    EXPECT_EQ(Document::from_file(dir.file("out.xml")).select("/cmd/a").at(0).value(), "1");

    std::error_code ec;
    doc.save(dir.file("missing/dir/out.xml"), ec);
    EXPECT_EQ(ec, errc::failed);
    try {
        doc.save(dir.file("missing/dir/out.xml"));
        ADD_FAILURE() << "no exception";
    } catch (const zorvik::error& e) {
        // The text says which call failed and on which path.
        EXPECT_NE(std::string(e.what()).find("Save(" + dir.file("missing/dir/out.xml") + ")"),
                  std::string::npos)
            << e.what();
    }
}

TEST(CppDocument, SelectFromTheDocument) {
    const Document doc =
        Document::from_xml("<cmd><item id=\"a\"/><group><item id=\"b\"/></group></cmd>");
    std::vector<std::string> ids;
    for (const auto& id : doc.select("//item/@id")) {
        EXPECT_TRUE(id.is_attribute());
        ids.push_back(id.name() + "=" + id.value());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"id=a", "id=b"}));
    EXPECT_EQ(doc.select("count(//item)").size(), 0U);
    // Nothing selected is an empty range, not a failure.
    std::error_code ec = make_error_code(errc::failed);
    EXPECT_TRUE(doc.select("//none", ec).empty());
    EXPECT_FALSE(ec);
    // A malformed expression is a failure, named in the text.
    EXPECT_TRUE(doc.select("//item[", ec).empty());
    EXPECT_EQ(ec, errc::failed);
    try {
        doc.select("//item[");
        ADD_FAILURE() << "no exception";
    } catch (const zorvik::error& e) {
        EXPECT_NE(std::string(e.what()).find("SelectNodes(//item[)"), std::string::npos);
    }
}

// Operations on a document value that names none fail as the library fails
// for a null handle, never crash.
TEST(CppDocument, EmptyValueFailsEveryOperation) {
    Document none;
    Document moved = Document::create("cmd");
    Document target = std::move(moved);
    const std::vector<const Document*> empties = {&none, &moved};
    for (const Document* doc : empties) {
        std::error_code ec;
        EXPECT_FALSE(doc->root(ec));
        EXPECT_EQ(ec, errc::bad_parameter);
        doc->xml(ec);
        EXPECT_EQ(ec, errc::bad_parameter);
        doc->container(ec);
        EXPECT_EQ(ec, errc::bad_parameter);
        doc->select("//x", ec);
        EXPECT_EQ(ec, errc::bad_parameter);
        EXPECT_THROW(doc->root(), zorvik::error);
    }
    EXPECT_EQ(target.root().name(), "cmd");
}

TEST(CppDocument, HandleAndReleaseReachTheHandleApi) {
    Document doc = Document::create("cmd");
    unsigned int code = 1;
    EXPECT_GT(GetXMLTextData(doc.handle(), nullptr, 0, &code), 0UL);
    EXPECT_EQ(code, 0U);
    void* handle = doc.release();
    EXPECT_FALSE(doc);
    // Taken over again, it is freed by the value.
    const Document again(handle);
    EXPECT_EQ(again.root().name(), "cmd");
}

}  // namespace
