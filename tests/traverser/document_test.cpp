// CZvDocument: loading once, saving, buffers it owns, root cursors, the
// shared last error.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "log_capture.h"
#include "scratch_dir.h"
#include "traverser_test_support.h"

namespace {

using namespace traverser_test;

// Puts CZvDocument objects through loading, saving, reading back as bytes and handing out cursors,
// and checks return codes, the last error and the captured log together, because one return code
// can stand for several failures. Several tests load the container below, whose bytes after the
// root's end tag are application data: getBinary gives them, a saved file does not hold them. The
// last error survives later successes, so some tests reset or plant a code before a call.
// log.take() empties the capture, so a take before an action leaves that action's records for the
// next one.
const std::string kContainer = "<cmd><a x=\"1\">t</a></cmd>APP";

std::string bytesOf(const unsigned char* buffer, unsigned long size) {
    return std::string(reinterpret_cast<const char*>(buffer), size);
}

TEST(ZvDocument, CreateWithoutBytesMakesANamedRoot) {
    // With no bytes to parse, the third argument names the root: null falls back to "root", and
    // "p:x" is kept whole although nothing declares p.
    const struct {
        const char* rootName;
        const char* expected;
    } cases[] = {{nullptr, "root"}, {"cmd", "cmd"}, {"p:x", "p:x"}};
    for (const auto& c : cases) {
        CZvDocument doc;
        EXPECT_EQ(doc.create(nullptr, 0, c.rootName), 0u);
        CZvTraverser* root = doc.getRoot();
        EXPECT_EQ(nameOf(root), c.expected);
        EXPECT_EQ(doc.getLastError(), ZV_ERR_NONE);
    }
}

TEST(ZvDocument, ASecondLoadFailsAndKeepsTheFirstDocument) {
    LogCapture log;
    ScratchDir dir;
    const std::string path = dir.file("other.xml");
    std::ofstream(path) << "<cmd><other/></cmd>";

    CZvDocument doc;
    ASSERT_EQ(doc.create(reinterpret_cast<const unsigned char*>(kContainer.data()),
                         kContainer.size(), nullptr),
              0u);
    const std::string before = serialized(&doc);
    log.take();
    EXPECT_EQ(doc.create(nullptr, 0, "x"), 1u);
    EXPECT_EQ(doc.getLastError(), ZV_ERR_EXISTS);
    // Without this reset, the code left by create would satisfy the next check even if openFile
    // set none.
    doc.setLastError(0);
    EXPECT_EQ(doc.openFile(path.c_str()), 1u);
    EXPECT_EQ(doc.getLastError(), ZV_ERR_EXISTS);
    const auto records = log.take();
    EXPECT_TRUE(logged(records, 'd', "this instance already has valid XML document."));
    EXPECT_EQ(serialized(&doc), before);
}

// One object goes through two failures, unclosed markup and a missing file, and then a success.
// Had either failure left a document behind, the last create would be refused as a second load and
// return 1.
TEST(ZvDocument, AFailedLoadLeavesTheObjectEmptyForAnotherTry) {
    CZvDocument doc;
    const std::string unclosed = "<cmd><a>";
    EXPECT_NE(doc.create(reinterpret_cast<const unsigned char*>(unclosed.data()), unclosed.size(),
                         nullptr),
              0u);
    EXPECT_EQ(doc.getLastError(), ZV_ERR_FAILED);
    EXPECT_EQ(doc.openFile("/nonexistent/zorvik/x.xml"), 1u);
    EXPECT_EQ(doc.create(nullptr, 0, "cmd"), 0u);
    EXPECT_EQ(nameOf(doc.getRoot()), "cmd");
    // A success after failures leaves the failure's code.
    EXPECT_EQ(doc.getLastError(), ZV_ERR_FAILED);
}

TEST(ZvDocument, SaveFileTakesOnlyOptionOne) {
    LogCapture log;
    ScratchDir dir;
    CZvDocument doc;
    ASSERT_EQ(doc.create(reinterpret_cast<const unsigned char*>(kContainer.data()),
                         kContainer.size(), nullptr),
              0u);
    for (unsigned int option : {0u, 2u, 3u}) {
        const std::string path = dir.file("refused" + std::to_string(option) + ".xml");
        log.take();
        EXPECT_EQ(doc.saveFile(path.c_str(), option), 1u) << option;
        EXPECT_EQ(doc.getLastError(), ZV_ERR_PARAM);
        char text[64];
        // %#x gives zero no prefix, so the expected texts name "option 0", "option 0x2" and
        // "option 0x3".
        std::snprintf(text, sizeof text, "option %#x is not implemented.", option);
        EXPECT_TRUE(logged(log.take(), 'e', text)) << text;
        // The refusal has to come before the file is created: not even an empty one may remain.
        EXPECT_FALSE(std::ifstream(path).good());
    }
    const std::string path = dir.file("saved.xml");
    EXPECT_EQ(doc.saveFile(path.c_str(), 1), 0u);
    std::stringstream saved;
    saved << std::ifstream(path).rdbuf();
    EXPECT_NE(saved.str().find("<a x=\"1\">t</a>"), std::string::npos);
    EXPECT_EQ(saved.str().find("APP"), std::string::npos);

    log.take();
    // A failed write returns 1 just like a refused option; the last error tells them apart,
    // ZV_ERR_FAILED here against ZV_ERR_PARAM above.
    EXPECT_EQ(doc.saveFile(dir.file("no/such/dir/x.xml").c_str(), 1), 1u);
    EXPECT_EQ(doc.getLastError(), ZV_ERR_FAILED);
    EXPECT_TRUE(loggedContaining(log.take(), "failed to save xml document["));
}

TEST(ZvDocument, GetBinaryOptions) {
    LogCapture log;
    CZvDocument doc;
    ASSERT_EQ(doc.create(reinterpret_cast<const unsigned char*>(kContainer.data()),
                         kContainer.size(), nullptr),
              0u);
    const unsigned char* buffer = nullptr;
    unsigned long size = 0;
    for (unsigned int option : {0u, 1u}) {
        log.take();
        EXPECT_EQ(doc.getBinary(&buffer, &size, option), 2u);
        EXPECT_EQ(doc.getLastError(), ZV_ERR_PARAM);
        char text[64];
        std::snprintf(text, sizeof text, "wrong option: %#x.", option);
        EXPECT_TRUE(logged(log.take(), 'e', text)) << text;
        EXPECT_EQ(buffer, nullptr);
    }
    // Both out parameters are required even with the valid option 3, and a null one returns 2, the
    // same code as a wrong option.
    EXPECT_EQ(doc.getBinary(nullptr, &size, 3), 2u);
    EXPECT_EQ(doc.getBinary(&buffer, nullptr, 3), 2u);
    EXPECT_TRUE(logged(log.take(), 'e', "invalid parameter."));

    ASSERT_EQ(doc.getBinary(&buffer, &size, 2), 0u);
    EXPECT_EQ(bytesOf(buffer, size), "APP");
    ASSERT_EQ(doc.getBinary(&buffer, &size, 3), 0u);
    const std::string container = bytesOf(buffer, size);
    EXPECT_NE(container.find("<a x=\"1\">t</a>"), std::string::npos);
    // Nine characters are the six of the root's end tag and the three of APP, so nothing, not even
    // a line break, may stand between them.
    EXPECT_EQ(container.substr(container.size() - 9), "</cmd>APP");
}

TEST(ZvDocument, ApplicationDataAloneOfADocumentWithoutIt) {
    CZvDocument doc;
    ASSERT_EQ(doc.create(nullptr, 0, "cmd"), 0u);
    const unsigned char* buffer = nullptr;
    // Starting at 99 shows that the call writes the size. Absent data is a success with size 0 and
    // a non-null buffer, so callers must test the size, not the pointer.
    unsigned long size = 99;
    EXPECT_EQ(doc.getBinary(&buffer, &size, 2), 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(buffer, nullptr);
}

TEST(ZvDocument, BuffersAreDistinctAndOutliveLaterEdits) {
    CZvTraverser* root = nullptr;
    CZvDocument* doc = open(kContainer, &root);
    const unsigned char* first = nullptr;
    const unsigned char* second = nullptr;
    unsigned long firstSize = 0;
    unsigned long secondSize = 0;
    ASSERT_EQ(doc->getBinary(&first, &firstSize, 3), 0u);
    ASSERT_EQ(doc->getBinary(&second, &secondSize, 3), 0u);
    EXPECT_NE(first, second);
    const std::string copy = bytesOf(first, firstSize);
    EXPECT_EQ(bytesOf(second, secondSize), copy);

    Record child("added", "v");
    ASSERT_NE(zvModifyNode(root, child.info, ZV_OP_ADD_CHILD), nullptr);
    ASSERT_EQ(zvSetAppData(doc, reinterpret_cast<const unsigned char*>("NEW"), 3), 0u);
    EXPECT_EQ(bytesOf(first, firstSize), copy);
    EXPECT_EQ(bytesOf(second, secondSize), copy);
    EXPECT_NE(serialized(doc), copy);
    zvCloseDoc(doc);
}

TEST(ZvDocument, EachGetRootIsANewCursor) {
    CZvDocument doc;
    ASSERT_EQ(doc.create(nullptr, 0, "cmd"), 0u);
    CZvTraverser* a = doc.getRoot();
    CZvTraverser* b = doc.getRoot();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(nameOf(a), nameOf(b));
    EXPECT_EQ(a->getListCount(), 1u);
}

TEST(ZvDocument, NewTraverserOfNullChangesNothing) {
    LogCapture log;
    CZvDocument doc;
    ASSERT_EQ(doc.create(nullptr, 0, "cmd"), 0u);
    // A code is planted first so that clearing the error would show as well as setting another
    // one.
    doc.setLastError(ZV_ERR_PARAM);
    log.take();
    EXPECT_EQ(doc.newTraverser(nullptr), nullptr);
    EXPECT_EQ(doc.getLastError(), ZV_ERR_PARAM);
    EXPECT_TRUE(log.take().empty());
}

TEST(ZvDocument, AnEmptyObjectPassesTheNullDocumentOn) {
    LogCapture log;
    CZvDocument doc;
    EXPECT_EQ(doc.getRoot(), nullptr);
    EXPECT_EQ(doc.getLastError(), ZV_ERR_FAILED);
    EXPECT_TRUE(logged(log.take(), 'e', "failed to get document element."));
    // Without a document the result is 2, not the 1 of a refused option or a failed write.
    EXPECT_EQ(doc.saveFile("/tmp/never-written.xml", 1), 2u);
    EXPECT_EQ(doc.setAppData(nullptr, 0), 2u);
    EXPECT_TRUE(logged(log.take(), 'e', "failed to set application data to xml doc."));
    EXPECT_FALSE(doc.setProperty("SelectionLanguage", "XPath"));
    EXPECT_EQ(doc.getLastError(), ZV_ERR_FAILED);
}

TEST(ZvDocument, CursorsShareTheDocumentsLastError) {
    CZvDocument doc;
    ASSERT_EQ(doc.create(nullptr, 0, "cmd"), 0u);
    CZvTraverser* root = doc.getRoot();
    // Set through a cursor, the code is read through the document and through zvGetLastError, so
    // an error from one cursor replaces that of another.
    root->setLastError(ZV_ERR_MEMORY);
    EXPECT_EQ(doc.getLastError(), ZV_ERR_MEMORY);
    EXPECT_EQ(zvGetLastError(&doc), ZV_ERR_MEMORY);
}

}  // namespace
