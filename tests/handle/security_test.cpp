// Hostile input through CreateDocByBin and CreateDocByFile: external entities
// and DTDs stay unread, entity expansion and nesting are bounded, and text
// that is not UTF-8 is refused.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <chrono>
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
    const std::string xml =
        "<!DOCTYPE cmd [<!ENTITY e SYSTEM 'file://" + path("secret.txt") + "'>]><cmd>&e;</cmd>";
    for (const Refusal& r : kStoppedInsideTheRoot) expectRefused(xml, r);

    write("doc.xml", xml);
    unsigned int code = 99;
    EXPECT_EQ(CreateDocByFile(path("doc.xml").c_str(), &code), nullptr);
    EXPECT_EQ(code, 1u);
}

// The reference reads as nothing, as an unread external entity does: the
// document loads unvalidated, and the entity it would have declared stays undeclared.
TEST_F(HandleSecurity, AnExternalParameterEntityIsNotLoaded) {
    const std::string xml = "<!DOCTYPE cmd [<!ENTITY % p SYSTEM '" + path("secret.dtd") +
                            "'> %p; <!ELEMENT cmd EMPTY>]><cmd><b>text</b></cmd>";
    for (const int kind : {0, 1}) {
        unsigned int code = 99;
        void* doc = load(xml, kind, &code);
        ASSERT_NE(doc, nullptr) << kind;
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(textOf(doc).find("TOPSECRET"), std::string::npos) << textOf(doc);
        DeleteDoc(doc);
    }
}

// An entity whose declaration lies where no parse reads would load as
// nothing, and a save would lose it: such a document is refused.
TEST_F(HandleSecurity, AReferenceToAnEntityOfAnUnreadDtdIsRefused) {
    const std::string parameterEntity =
        "<!DOCTYPE cmd [<!ENTITY % p SYSTEM '" + path("secret.dtd") + "'> %p;]>";
    const std::string externalSubset = "<!DOCTYPE cmd SYSTEM '" + path("secret.dtd") + "'>";
    const std::string documents[] = {
        parameterEntity + "<cmd><b>a&e;b</b></cmd>",
        externalSubset + "<cmd>a&e;b</cmd>",
    };
    for (const std::string& xml : documents) {
        for (const int kind : {0, 1}) {
            LogCapture log;
            unsigned int code = 99;
            void* doc = load(xml, kind, &code);
            EXPECT_EQ(doc, nullptr) << kind << " " << xml;
            EXPECT_EQ(code, 1u) << kind << " " << xml;
            if (doc != nullptr) DeleteDoc(doc);
            bool said = false;
            for (const LogRecord& record : log.take())
                said = said || record.message ==
                                   "An entity declared in a DTD that is never read is referenced.";
            EXPECT_TRUE(said) << kind << " " << xml;
        }
    }
    // In an attribute value libxml2 refuses such a reference itself.
    for (const int kind : {0, 1}) {
        unsigned int code = 99;
        EXPECT_EQ(load(externalSubset + "<cmd x='a&e;b'/>", kind, &code), nullptr) << kind;
        EXPECT_EQ(code, 1u) << kind;
    }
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
                EXPECT_TRUE(finishesWithin(20,
                                           [&] {
                                               unsigned int code = 99;
                                               DeleteDoc(load(xml, kind, &code));
                                               return code != 99;
                                           }))
                    << kind << " " << xml;
            }
        }
    }
}

// ---- entity amplification: refused at a bound tied to the input size

std::string repeated(const std::string& text, int times) {
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) out += text;
    return out;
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

// One 50 KB entity, each reference a copy: 1 GB of text from 110 KB.
std::string quadraticBlowUp() {
    return "<!DOCTYPE cmd [<!ENTITY e \"" + std::string(50000, 'x') + "\">]><cmd>" +
           repeated("&e;", 20000) + "</cmd>";
}

// The same through attribute values, which libxml2 expands on its own.
std::string quadraticInAttributes() {
    return "<!DOCTYPE cmd [<!ENTITY e \"" + std::string(50000, 'x') + "\">]><cmd>" +
           repeated("<a v=\"&e;&e;&e;&e;&e;&e;&e;&e;\"/>", 4000) + "</cmd>";
}

// Parameter entities: each reference reads the declarations it holds again,
// and the general entity it declares is then used over and over.
std::string parameterEntityReferences() {
    return "<!DOCTYPE cmd [<!ENTITY % d \"<!ENTITY e '" + std::string(50000, 'x') + "'>\">" +
           repeated("%d;", 20000) + "]><cmd>&e;</cmd>";
}

std::string entityDeclaredByAParameterEntity() {
    return "<!DOCTYPE cmd [<!ENTITY % d \"<!ENTITY e '" + std::string(50000, 'x') + "'>\"> %d;]>" +
           "<cmd>" + repeated("<a>&e;</a>", 20000) + "</cmd>";
}

// Elements and attributes inside the entity: every reference builds nodes.
std::string elementsAndAttributes() {
    return "<!DOCTYPE cmd [<!ENTITY v \"" + std::string(2000, 'v') + "\">" + "<!ENTITY e \"" +
           repeated("<a b='&v;'><c>t</c></a>", 300) + "\">]><cmd>" +
           repeated("<d x=\"&v;\">&e;</d>", 20000) + "</cmd>";
}

struct Amplification {
    const char* name;
    std::string (*document)();
};

const Amplification kAmplifications[] = {
    {"billion laughs", billionLaughs},
    {"quadratic blow-up", quadraticBlowUp},
    {"quadratic blow-up in attributes", quadraticInAttributes},
    {"parameter entity references", parameterEntityReferences},
    {"entity declared by a parameter entity", entityDeclaredByAParameterEntity},
    {"elements and attributes", elementsAndAttributes},
};

// What one load cost, measured in a forked child so that its peak memory is its own.
struct LoadCost {
    bool refused = false;  // null handle, code 1, both records
    double seconds = 0;
    long peakGrowthKb = 0;
};

LoadCost refusalCost(const std::string& xml, int kind) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    // Made before the fork: the child ends with _exit, and the parent removes it.
    LogCapture log;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        alarm(60);
        LoadCost cost;
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        unsigned int code = 99;
        void* doc = load(xml, kind, &code);
        cost.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        cost.peakGrowthKb = after.ru_maxrss - before.ru_maxrss;
        cost.refused =
            doc == nullptr && code == 1 && log.has('e', "Entity expansion past the limit.") &&
            log.has('e', kind == 1 ? "DivideXMLandAppData() failed." : "LoadXMLData() failed.");
        DeleteDoc(doc);
        const bool sent = write(channel[1], &cost, sizeof cost) == sizeof cost;
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    LoadCost cost;
    const bool received = child > 0 && read(channel[0], &cost, sizeof cost) == sizeof cost;
    close(channel[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return received && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? cost : LoadCost{};
}

TEST(HandleSecurityLimits, EntityAmplificationIsRefusedInTimeAndMemoryOfTheInput) {
    for (const Amplification& a : kAmplifications) {
        const std::string xml = a.document();
        for (const int kind : {0, 1}) {
            const LoadCost cost = refusalCost(xml, kind);
            EXPECT_TRUE(cost.refused) << a.name << " kind " << kind;
            // Generous against a loaded machine and the sanitizers; about 0.01 s alone.
            EXPECT_LT(cost.seconds, 5.0) << a.name << " kind " << kind;
            EXPECT_LT(cost.peakGrowthKb, 100 * 1024) << a.name << " kind " << kind;
        }
    }
}

// Below the bound entities expand as ever; the bound grows with the input.
TEST(HandleSecurityLimits, EntityUseWithinTheBoundLoads) {
    const std::string kilobyte(1000, 'k');
    for (const int references : {900, 2000}) {
        // 0.9 MB of text; then 2 MB from an input of some 1.1 MB of padding.
        const std::string padding(references > 1000 ? 110000 : 0, ' ');
        const std::string xml = "<!DOCTYPE cmd [<!ENTITY e \"" + kilobyte + "\">]><cmd>" +
                                repeated("&e;", references) + "<!--" + padding + "--></cmd>";
        for (const int kind : {0, 1}) {
            unsigned int code = 99;
            void* doc = load(xml, kind, &code);
            ASSERT_NE(doc, nullptr) << references << " kind " << kind;
            EXPECT_GT(textOf(doc).size(), kilobyte.size() * static_cast<size_t>(references));
            DeleteDoc(doc);
        }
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
