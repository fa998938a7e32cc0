// The event parser of the document end probe: the events libxml2 delivers,
// the errors the parse ends with, and the entity guard.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "hostile_documents.h"
#include "stderr_capture.h"
#include <libxml/parser.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/event_parser.h"
#include "scratch_dir.h"
#include "watchdog.h"

namespace {

using zorvik::engine::EventHandler;
using zorvik::engine::EventParser;

// Each callback becomes one flat string, "<name" for a start, "/name" for an end and "end" for the
// document's end, so a test can compare a whole parse with a single list. endError starts at -1,
// which tells a parse that never reached didEndDocument from one that ended with 0.
struct Recorder final : EventHandler {
    std::vector<std::string> events;
    std::vector<long> errors;
    std::string stopAtStartOf;  // stop the parse when this element starts
    long endError = -1;
    unsigned long lastEndLine = 0;
    unsigned long lastEndColumn = 0;

    void didStartElement(EventParser& parser, const char* name) noexcept override {
        events.push_back(std::string("<") + name);
        // The start is recorded before the stop, so the stopping element is still in events. An
        // empty stopAtStartOf equals no element name and lets the parse run through.
        if (stopAtStartOf == name) parser.abortParsing();
    }
    void didEndElement(EventParser& parser, const char* name) noexcept override {
        events.push_back(std::string("/") + name);
        // Overwritten at each end tag, so after the parse the position belongs to the last element
        // closed; it stays 0:0 when none was.
        lastEndLine = parser.lineNumber();
        lastEndColumn = parser.columnNumber();
    }
    void parseErrorOccurred(EventParser&, long code) noexcept override { errors.push_back(code); }
    void didEndDocument(EventParser& parser) noexcept override {
        events.push_back("end");
        endError = parser.parserError();
    }
};

// The length goes in separately from the pointer, so bytes after an embedded NUL reach the parser
// too.
Recorder parse(const std::string& bytes, const std::string& stopAt = "") {
    Recorder recorder;
    recorder.stopAtStartOf = stopAt;
    EventParser parser;
    EXPECT_TRUE(parser.open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    const bool clean = parser.parse(recorder);
    // Checked for each input that goes through here: the return value of parse() and the error
    // seen in didEndDocument must agree on whether the parse was clean.
    EXPECT_EQ(clean, recorder.endError == 0);
    return recorder;
}

using Events = std::vector<std::string>;

TEST(HandleEventParser, NamesArriveAsWrittenWithTheirPosition) {
    const Recorder r = parse("<x:cmd xmlns:x='urn:x'>\n  <x:a/><b/>\n</x:cmd>");
    EXPECT_EQ(r.events, (Events{"<x:cmd", "<x:a", "/x:a", "<b", "/b", "/x:cmd", "end"}));
    EXPECT_EQ(r.endError, 0);
    EXPECT_EQ(r.lastEndLine, 3u);
    EXPECT_EQ(r.lastEndColumn, 9u);
}

TEST(HandleEventParser, UndeclaredPrefixesAreNoError) {
    const Recorder r = parse("<p:cmd q:x='1'><p:a/></p:cmd>");
    EXPECT_EQ(r.events, (Events{"<p:cmd", "<p:a", "/p:a", "/p:cmd", "end"}));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.endError, 0);
}

TEST(HandleEventParser, ContentAfterTheRootEndsWithError5) {
    // Text, bytes that are not UTF-8, a second root and a stray end tag all give the same result:
    // one error, and no event for what follows the root.
    for (const char* trailer : {"junk", "\xff\x01", "<second/>", "\n</cmd>"}) {
        const Recorder r = parse(std::string("<cmd><a/></cmd>") + trailer);
        EXPECT_EQ(r.events, (Events{"<cmd", "<a", "/a", "/cmd", "end"})) << trailer;
        EXPECT_EQ(r.errors, std::vector<long>{EventParser::kPrematureDocumentEnd}) << trailer;
        EXPECT_EQ(r.endError, EventParser::kPrematureDocumentEnd) << trailer;
    }
}

TEST(HandleEventParser, TrailingDataStartingWithNulReadsAsTheEndOfInput) {
    // The count of 14 is 11 bytes of markup, the NUL and two more bytes. Without it the string
    // would be built only up to the NUL and the test would have no trailing data.
    const Recorder r = parse(std::string("<cmd></cmd>\0\xff\x10", 14));
    EXPECT_EQ(r.events, (Events{"<cmd", "/cmd", "end"}));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.endError, 0);
}

TEST(HandleEventParser, AStopFromAHandlerEndsTheParseWith512) {
    const Recorder r = parse("<cmd><a><c/></a><b/></cmd>", "a");
    // Neither the inner c nor the end of a is delivered after the stop, but the document's end
    // still is. The stop shows up only in endError, not through parseErrorOccurred.
    EXPECT_EQ(r.events, (Events{"<cmd", "<a", "end"}));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.endError, EventParser::kAbortedByHandler);
}

TEST(HandleEventParser, TheEndOfTheDocumentCarriesTheErrorThatEndedTheParse) {
    struct Case {
        std::string bytes;
        long error;
    };
    const Case cases[] = {
        {"", XML_ERR_DOCUMENT_EMPTY},
        {"not xml", XML_ERR_DOCUMENT_EMPTY},
        {"<cmd><a>text", XML_ERR_TAG_NOT_FINISHED},
        {"<cmd></a></cmd>", XML_ERR_TAG_NAME_MISMATCH},
    };
    for (const Case& c : cases) {
        const Recorder r = parse(c.bytes);
        EXPECT_EQ(r.endError, c.error) << c.bytes;
        // front() on an empty vector is undefined, so this must be an ASSERT. Only the first
        // reported error is pinned; others may follow it.
        ASSERT_FALSE(r.errors.empty()) << c.bytes;
        EXPECT_EQ(r.errors.front(), c.error) << c.bytes;
        EXPECT_EQ(r.events.back(), "end") << c.bytes;
    }
}

TEST(HandleEventParser, ElementsOfInternalEntitiesArriveBalanced) {
    const Recorder r = parse("<!DOCTYPE cmd [<!ENTITY e '<b>t</b>'>]><cmd>&e;</cmd>");
    // The b comes from the entity's replacement text and appears once, inside cmd. Its text t
    // leaves no trace because Recorder keeps no character data.
    EXPECT_EQ(r.events, (Events{"<cmd", "<b", "/b", "/cmd", "end"}));
    EXPECT_EQ(r.endError, 0);
}

// Files whose content would show up as an element <leak> if they were read.
class HandleEventParserGuard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        write("leak.xml", "<leak/>");
        // Here the leak sits behind a declaration: a document that uses &e; without declaring it
        // can only produce the element if this DTD was read.
        write("leak.dtd", "<!ENTITY e '<leak/>'>");
    }
    std::string path(const std::string& name) const { return dir_.file(name); }
    void write(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of the statement, so the content is written
        // out before a parse could look for it.
        std::ofstream(path(name)) << text;
    }
    // Matches the start and the end event alike. The error a parse ends with is left open, since
    // only the absence of the content matters here.
    static void expectNoLeak(const Recorder& r) {
        for (const std::string& event : r.events) EXPECT_EQ(event.find("leak"), std::string::npos);
    }

    ScratchDir dir_;
};

TEST_F(HandleEventParserGuard, NoExternalEntityOrDtdIsLoaded) {
    // Three routes to a file: an external general entity, an external parameter entity expanded in
    // the internal subset, and an external subset.
    const std::string documents[] = {
        "<!DOCTYPE cmd [<!ENTITY e SYSTEM '" + path("leak.xml") + "'>]><cmd>&e;</cmd>",
        "<!DOCTYPE cmd [<!ENTITY % p SYSTEM '" + path("leak.dtd") + "'> %p;]><cmd>&e;</cmd>",
        "<!DOCTYPE cmd SYSTEM '" + path("leak.dtd") + "'><cmd>&e;</cmd>",
    };
    for (const std::string& document : documents) expectNoLeak(parse(document));
}

TEST_F(HandleEventParserGuard, ProcessWideDefaultsOfTheHostDoNotOpenTheGuard) {
    const int oldSubstitute = xmlSubstituteEntitiesDefault(1);
    const int oldLoadDtd = xmlLoadExtDtdDefaultValue;
    xmlLoadExtDtdDefaultValue = XML_DETECT_IDS | XML_COMPLETE_ATTRS;
    expectNoLeak(
        parse("<!DOCTYPE cmd [<!ENTITY x SYSTEM '" + path("leak.xml") + "'>]><cmd>&x;</cmd>"));
    expectNoLeak(parse("<!DOCTYPE cmd SYSTEM '" + path("leak.dtd") + "'><cmd>&e;</cmd>"));
    // The checks above are EXPECTs, which do not return early, so the old defaults are put back
    // even when one fails.
    xmlLoadExtDtdDefaultValue = oldLoadDtd;
    xmlSubstituteEntitiesDefault(oldSubstitute);
}

TEST_F(HandleEventParserGuard, SystemIdentifiersNamingAFifoOrDevZeroDoNotHang) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    for (const std::string& target : {path("fifo"), std::string("/dev/zero")}) {
        // Opening a FIFO that has no writer blocks, and /dev/zero has no end, so reading either
        // would run into the time limit. Any error code passes: endError >= 0 only says that
        // didEndDocument was reached.
        for (const std::string& document : documentsNamingSystemId(target))
            EXPECT_TRUE(finishesWithin(20, [&] { return parse(document).endError >= 0; }))
                << document;
    }
}

TEST(HandleEventParser, ErrorsAreNeverPrintedAndNoProcessWideStateChanges) {
    // Taken before the first parse, so that a handler swapped during a parse and not put back
    // shows up in the comparisons below.
    const xmlExternalEntityLoader loader = xmlGetExternalEntityLoader();
    const xmlGenericErrorFunc generic = xmlGenericError;
    const xmlStructuredErrorFunc structured = xmlStructuredError;

    StderrCapture captured;
    parse("<cmd><a></b>&undefined;\xff</cmd>");
    parse("<!DOCTYPE cmd [<!ENTITY e SYSTEM 'http://example.invalid/x'>]><cmd>&e;</cmd>junk");
    // In Shift_JIS 0x81 opens a two-byte character that the following "<" cannot complete, so this
    // input fails in the conversion.
    parse("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><cmd>\x81</cmd>");
    EXPECT_EQ(captured.text(), "");
    EXPECT_EQ(xmlGetExternalEntityLoader(), loader);
    EXPECT_EQ(xmlGenericError, generic);
    EXPECT_EQ(xmlStructuredError, structured);
}

// Each thread keeps its parser context from one parse to the next: what a
// parse meets (a stop, an error, declarations, deep nesting) must leave the
// next parse on that thread as it is on a thread of its own.
TEST(HandleEventParser, AParseLeavesNothingBehindForTheNext) {
    // With cmd, 301 elements are open when the input ends, and none is closed.
    std::string deep = "<cmd>";
    for (int i = 0; i < 300; ++i) deep += "<d>";
    // The order matters: the entity e is declared in one document and used undeclared in the next,
    // where a leftover declaration would show as an "<x" event. Line numbers kept from an earlier
    // parse would show in the last entry, which starts with two line breaks.
    const std::vector<std::pair<std::string, std::string>> kSequence = {
        {"<cmd><a/><stop/><b/></cmd>", "stop"},
        {"<!DOCTYPE cmd [<!ENTITY e \"<x/>\">]>\n\n<cmd>&e;</cmd>", ""},
        {"<cmd>&e;</cmd>", ""},  // not declared here
        {"<cmd><a></cmd>", ""},
        {deep, ""},
        {"<p:cmd xmlns:p=\"urn:x\"><p:a/></p:cmd>", ""},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><cmd>\xe9</cmd>\n\ntrailing", ""},
        {"\n\n<cmd><a/></cmd>", ""},
    };
    auto describe = [](const Recorder& r) {
        std::string text;
        for (const std::string& event : r.events) text += event + " ";
        for (long error : r.errors) text += std::to_string(error) + " ";
        return text + "| " + std::to_string(r.endError) + " " + std::to_string(r.lastEndLine) +
               ":" + std::to_string(r.lastEndColumn);
    };
    std::vector<std::string> alone;
    for (const auto& [bytes, stopAt] : kSequence) {
        // Joined at once, so the threads run one after another: push_back needs no lock, and
        // alone[i] belongs to kSequence[i]. The init-captures are there because C++17 lambdas
        // cannot capture structured bindings directly.
        std::thread([&, stopAt = stopAt, bytes = bytes] {
            alone.push_back(describe(parse(bytes, stopAt)));
        }).join();
    }
    // The second round also runs the first document after the last one.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < kSequence.size(); ++i) {
            SCOPED_TRACE(kSequence[i].first.substr(0, 40));
            EXPECT_EQ(describe(parse(kSequence[i].first, kSequence[i].second)), alone[i]);
        }
    }
}

// Text libxml2 converts is converted as the parse goes on, not only its
// first line; text read as it is ends where its bytes end, also when the end
// falls inside an element. Each document is several times the parser's
// chunk, with its last element in the last bytes.
TEST(HandleEventParser, ReadsEveryInputToItsEnd) {
    std::string body;
    for (int i = 0; i < 200; ++i) body += "<item n=\"" + std::to_string(i) + "\">\xE9t\xE9</item>";
    const std::string latin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><cmd>" + body + "<last/></cmd>";
    std::string utf8 = latin1.substr(latin1.find("<cmd>"));
    // Each E9 byte becomes the two bytes C3 A9, and the step of 2 resumes the search behind them.
    for (size_t at = 0; (at = utf8.find('\xE9', at)) != std::string::npos; at += 2)
        utf8.replace(at, 1, "\xC3\xA9");
    // Little-endian with its byte order mark: every Latin-1 byte is one unit.
    std::string utf16 = "\xFF\xFE";
    // Starts at the root, because the declaration names ISO-8859-1 and would contradict the UTF-16
    // bytes.
    for (char c : latin1.substr(latin1.find("<cmd>"))) {
        utf16 += c;
        utf16 += '\0';
    }
    const Recorder expected = parse(utf8);
    ASSERT_EQ(expected.endError, 0);
    // cmd, 200 items and last make 202 elements with a start and an end each, plus the final
    // "end": 405 events. It must hold before the index below is used.
    ASSERT_EQ(expected.events.size(), 2u * 202 + 1);
    EXPECT_EQ(expected.events[expected.events.size() - 3], "/last");
    const std::string* const convertedInputs[] = {&latin1, &utf16};
    for (const std::string* bytes : convertedInputs) {
        const Recorder converted = parse(*bytes);
        EXPECT_EQ(converted.events, expected.events);
        EXPECT_EQ(converted.endError, 0);
    }
    // Cut inside the last element: the parse reads to the cut and ends with
    // libxml2's error for a premature end.
    const Recorder cut = parse(utf8.substr(0, utf8.size() - 8));
    // The 8 bytes cut off are "/></cmd>", so the input stops right after "<last". The start of
    // that element is still delivered, followed directly by "end".
    EXPECT_NE(cut.endError, 0);
    EXPECT_EQ(cut.events[cut.events.size() - 2], "<last");
}

}  // namespace
