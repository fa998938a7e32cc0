// Hostile input through CreateDocByBin and CreateDocByFile: external entities
// and DTDs stay unread, entity expansion and nesting are bounded, and text
// that is not UTF-8 is refused.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <fstream>
#include <string>

#include "log_capture.h"
#include "scratch_dir.h"
#include "hostile_documents.h"
#include "stderr_capture.h"
#include "watchdog.h"
#include "zorvik/zorvik.hpp"

namespace {

void* load(const std::string& bytes, int kind, unsigned int* code) {
    return CreateDocByBin(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), kind,
                          code);
}

std::string textOf(const void* doc) {
    unsigned int code = 99;
    std::string text(GetXMLTextData(doc, nullptr, 0, &code) + 1, '\0');
    GetXMLTextData(doc, &text[0], text.size(), &code);
    text.pop_back();
    return text;
}

// A private directory with a secret that must never reach a document.
class HandleSecurity : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        write("secret.txt", "TOPSECRET");
        write("secret.dtd", "<!ENTITY e 'TOPSECRET'><!ATTLIST cmd leak CDATA 'TOPSECRET'>");
    }
    std::string path(const std::string& name) const { return dir_.file(name); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    ScratchDir dir_;
};

// How a refused load ends: its code and the record at level 'e' that says so.
struct Refusal {
    int kind;
    unsigned int code;
    const char* message;
};

void expectRefused(const std::string& xml, const Refusal& r) {
    LogCapture log;
    unsigned int code = 99;
    EXPECT_EQ(load(xml, r.kind, &code), nullptr) << r.kind;
    EXPECT_EQ(code, r.code) << r.kind;
    EXPECT_TRUE(log.has('e', r.message)) << r.kind;
}

// A reference to an undeclared entity ends the parse. XML text alone reaches
// the loader, which refuses it (code 1); the probe of a container sees the
// parse stop inside the root (code 6).
const Refusal kStoppedInsideTheRoot[] = {{0, 1, "LoadXMLData() failed."},
                                         {1, 6, "DivideXMLandAppData() failed."}};

TEST_F(HandleSecurity, AnExternalFileEntityIsNotLoaded) {
    const std::string xml = "<!DOCTYPE cmd [<!ENTITY e SYSTEM 'file://" + path("secret.txt") +
                            "'>]><cmd>&e;</cmd>";
    for (const Refusal& r : kStoppedInsideTheRoot) expectRefused(xml, r);

    write("doc.xml", xml);
    unsigned int code = 99;
    EXPECT_EQ(CreateDocByFile(path("doc.xml").c_str(), &code), nullptr);
    EXPECT_EQ(code, 1u);
}

TEST_F(HandleSecurity, AnExternalParameterEntityIsNotLoaded) {
    // Here the parse stops in the DTD, before any element.
    const std::string xml =
        "<!DOCTYPE cmd [<!ENTITY % p SYSTEM '" + path("secret.dtd") + "'> %p;]><cmd>&e;</cmd>";
    expectRefused(xml, {0, 1, "LoadXMLData() failed."});
    expectRefused(xml, {1, 1, "DivideXMLandAppData() failed."});
}

TEST_F(HandleSecurity, AnExternalDtdIsNotLoadedAndTheDocumentLoadsUnvalidated) {
    const std::string xml = "<!DOCTYPE cmd SYSTEM '" + path("secret.dtd") + "'><cmd><a/></cmd>";
    for (const int kind : {0, 1}) {
        unsigned int code = 99;
        void* doc = load(xml, kind, &code);
        ASSERT_NE(doc, nullptr) << kind;
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(textOf(doc).find("TOPSECRET"), std::string::npos) << textOf(doc);
        DeleteDoc(doc);
    }
}

TEST_F(HandleSecurity, SystemIdentifiersNamingAFifoOrDevZeroDoNotHang) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    for (const std::string& target : {path("fifo"), std::string("/dev/zero")}) {
        for (const std::string& xml : documentsNamingSystemId(target)) {
            for (const int kind : {0, 1}) {
                EXPECT_TRUE(finishesWithin(20, [&] {
                    unsigned int code = 99;
                    DeleteDoc(load(xml, kind, &code));
                    return code != 99;
                })) << kind << " " << xml;
            }
        }
    }
}

std::string billionLaughs() {
    std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE cmd [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        xml += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) xml += "&lol" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    return xml + "]><cmd>&lol9;</cmd>";
}

TEST(HandleSecurityLimits, BillionLaughsIsRefusedQuickly) {
    const std::string xml = billionLaughs();
    for (const Refusal& r : kStoppedInsideTheRoot) {
        EXPECT_TRUE(finishesWithin(20, [&] {
            LogCapture log;
            unsigned int code = 99;
            void* doc = load(xml, r.kind, &code);
            DeleteDoc(doc);
            return doc == nullptr && code == r.code && log.has('e', r.message);
        })) << r.kind;
    }
}

std::string nested(int depth) {
    std::string xml = "<cmd>";
    for (int i = 0; i < depth; ++i) xml += "<a>";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml + "</cmd>";
}

TEST(HandleSecurityLimits, NestingPastTheParserLimitIsRefused) {
    for (const Refusal& r : kStoppedInsideTheRoot) {
        expectRefused(nested(5000), r);
        // Deep but within the limit is fine.
        unsigned int code = 99;
        void* doc = load(nested(200), r.kind, &code);
        EXPECT_NE(doc, nullptr) << r.kind;
        DeleteDoc(doc);
    }
}

TEST(HandleSecurityLimits, TextThatIsNotUtf8IsRefused) {
    const std::string declaredLatin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><cmd>caf\xe9</cmd>";
    for (const int kind : {0, 1}) {
        LogCapture log;
        unsigned int code = 99;
        EXPECT_EQ(load(declaredLatin1, kind, &code), nullptr) << kind;
        EXPECT_EQ(code, 1u) << kind;
        EXPECT_TRUE(log.has('e', "Convert C String to NSData failed.")) << kind;
        EXPECT_TRUE(log.has('e', "LoadXMLData() failed.")) << kind;
    }
    // Undeclared, the bytes already stop the probe of a container inside the root.
    expectRefused("<cmd>caf\xe9</cmd>", {1, 6, "DivideXMLandAppData() failed."});
}

// Failed encoding conversions are raised by libxml2 without a parser context;
// they must not reach stderr either, and the host's handler stays in place.
TEST(HandleSecurityLimits, EncodingErrorsAreNeverPrinted) {
    const xmlGenericErrorFunc before = xmlGenericError;
    StderrCapture captured;
    for (const std::string& bytes :
         {std::string("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><cmd>\x81</cmd>"),
          std::string("<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><cmd>\x1b$B\xff</cmd>"),
          std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><cmd>a</cmd>")}) {
        for (const int kind : {0, 1}) {
            unsigned int code = 99;
            EXPECT_EQ(load(bytes, kind, &code), nullptr) << kind << bytes;
            EXPECT_NE(code, 0u);
        }
    }
    EXPECT_EQ(captured.text(), "");
    EXPECT_EQ(xmlGenericError, before);
}

}  // namespace
