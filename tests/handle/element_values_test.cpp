// The value and attribute functions: which text each getter reads, the size
// protocol of all five text getters, the writers' refusals, and bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "element_handles.h"
#include "log_capture.h"
#include "zorvik/zorvik.hpp"

namespace {

using element_handles::compactXml;
using element_handles::Handles;
using element_handles::pointerText;
using element_handles::TextGetter;
using element_handles::textOf;

// Checks how text and attributes are read and written through handles, comparing the serialized
// document after writes. Getters return a length and report through a code pointer, while writers
// return the code itself: 0 for success, 1 for a wrong kind of node or malformed text, 2 for a
// null argument. Getters also use 3 for a short buffer. Tests begin with load(), and those that go
// through a table of documents call TearDown() by hand between loads, so it must be able to run
// more than once.
class HandleValues : public ::testing::Test {
protected:
    // Handles go before the document, and doc_ is set to null so that a second run, by a test or
    // by the framework, does not delete the same document again.
    void TearDown() override {
        handles_.clear();
        DeleteDoc(doc_);
        doc_ = nullptr;
    }

    // Stores the new document over doc_ without freeing the old one, so a repeated load needs
    // TearDown first.
    void* load(const std::string& text) {
        doc_ = element_handles::loadDocument(text);
        unsigned int code = 99;
        root_ = handles_.keep(GetDocumentElement(doc_, &code));
        return root_;
    }

    // The attribute list members of an element.
    std::vector<void*> attributesOf(void* element) {
        unsigned long count = 0;
        unsigned int code = 99;
        // The first call passes no buffer and returns the number of members, which sizes the
        // vector; the second call fills it. For an element with one attribute the vector starts as
        // one null pointer and then receives the handle.
        std::vector<void*> members(GetAttributes(element, nullptr, 0, &count, &code));
        // With no members the vector's data pointer may be null, so the second call is skipped.
        if (!members.empty()) GetAttributes(element, members.data(), members.size(), &count, &code);
        for (void* member : members) handles_.keep(member);
        return members;
    }

    LogCapture log_;
    void* doc_ = nullptr;
    void* root_ = nullptr;
    Handles handles_;
};

// In the first case the value stops at "a", the first text directly under e, while the text joins
// "a", "b" and "c" in document order. Text inside a child never counts as the value, so the third
// case has an empty value but the text "bc". The fourth shows that the text need not be the first
// child.
TEST_F(HandleValues, ValueIsTheFirstTextChildTextIsAllDescendantText) {
    const struct {
        const char* xml;
        const char* value;
        const char* text;
    } cases[] = {
        {"<e>a<f>b</f>c</e>", "a", "abc"},
        {"<e><![CDATA[x<y]]></e>", "x<y", "x<y"},
        {"<e><f>b</f><g>c</g></e>", "", "bc"},
        {"<e><f/>second</e>", "second", "second"},
        {"<e/>", "", ""},
    };
    for (const auto& c : cases) {
        void* e = load(c.xml);
        EXPECT_EQ(textOf(GetElementValue, e), c.value) << c.xml;
        EXPECT_EQ(textOf(GetElementText, e), c.text) << c.xml;
        TearDown();
    }
    // An empty value fills a buffer of one byte.
    void* e = load("<e><f/></e>");
    char one[1] = {'x'};
    unsigned int code = 99;
    // A return of 0 is a success here, as code 0 and the written terminator show.
    EXPECT_EQ(GetElementValue(e, one, 1, &code), 0u);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(one[0], '\0');
}

TEST_F(HandleValues, TheDocumentNodeHasNoText) {
    void* root = load("<cmd>t</cmd>");
    unsigned int code = 99;
    void* document = handles_.keep(GetParentNode(root, &code));
    // The handle is valid but of the wrong kind, so the code is 1 and not the 2 given for null.
    EXPECT_EQ(GetElementText(document, nullptr, 0, &code), 0u);
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(log_.has('e', "this node is not element."));
    EXPECT_EQ(SetElementValue(document, "x", 0), 1u);
    EXPECT_EQ(ReplaceElementValue(document, "x", 0), 1u);
    EXPECT_EQ(SetAttribute(document, "a", "1"), 1u);
    EXPECT_EQ(RemoveAttribute(document, "a"), 1u);
    // The four refused writers must have left the tree as it was loaded.
    EXPECT_EQ(compactXml(doc_), "<cmd>t</cmd>");
}

// Without the flag, SetElementValue drops all children, the element f included, and leaves one
// text. With the flag it keeps them and appends a CDATA section. ReplaceElementValue drops the
// children in both cases.
TEST_F(HandleValues, SettingText) {
    const struct {
        int cdata;
        bool replacing;
        const char* after;
    } cases[] = {
        {0, false, "<e>v</e>"},
        {1, false, "<e>t<f>u</f><![CDATA[v]]></e>"},
        {1, true, "<e>v</e>"},  // the replacing form ignores its flag
        {0, true, "<e>v</e>"},
    };
    for (const auto& c : cases) {
        void* e = load("<e>t<f>u</f></e>");
        EXPECT_EQ(
            c.replacing ? ReplaceElementValue(e, "v", c.cdata) : SetElementValue(e, "v", c.cdata),
            0u);
        // The two flags are printed side by side on failure: 10 stands for the CDATA flag without
        // replacing.
        EXPECT_EQ(compactXml(doc_), c.after) << c.cdata << c.replacing;
        TearDown();
    }
    void* e = load("<e/>");
    // Each flagged call appends its own section; neighbouring sections are not merged and earlier
    // ones are not replaced.
    EXPECT_EQ(SetElementValue(e, "1", 1), 0u);
    EXPECT_EQ(SetElementValue(e, "2", 1), 0u);
    EXPECT_EQ(compactXml(doc_), "<e><![CDATA[1]]><![CDATA[2]]></e>");
}

TEST_F(HandleValues, EveryTextGetterFollowsTheSizeProtocol) {
    void* root = load("<cmd k=\"value\">text</cmd>");
    void* attribute = attributesOf(root)[0];
    const struct {
        const char* name;
        TextGetter get;
        const void* handle;
        const char* text;
        // GetAttributeValue alone returns the needed length when the buffer is short; the others
        // return 0. Callers must therefore go by code 3 and not by the return value.
        bool lengthOnShortBuffer;
    } cases[] = {
        {"GetElementName", GetElementName, root, "cmd", false},
        {"GetElementValue", GetElementValue, root, "text", false},
        {"GetElementText", GetElementText, root, "text", false},
        {"GetAttributeName", GetAttributeName, attribute, "k", false},
        {"GetAttributeValue", GetAttributeValue, attribute, "value", true},
    };
    for (const auto& c : cases) {
        const unsigned long length = std::string(c.text).size();
        unsigned int code = 99;
        EXPECT_EQ(c.get(c.handle, nullptr, 0, &code), length) << c.name;
        EXPECT_EQ(code, 0u);
        // Filled with marks to the full length plus one, so any byte written by the refused call
        // shows. For "cmd" the length is 3: size 3 is refused and size 4 succeeds.
        std::string buffer(length + 1, '#');
        code = 99;
        EXPECT_EQ(c.get(c.handle, &buffer[0], length, &code), c.lengthOnShortBuffer ? length : 0)
            << c.name;
        EXPECT_EQ(code, 3u) << c.name;
        EXPECT_EQ(buffer, std::string(length + 1, '#')) << c.name;
        EXPECT_TRUE(log_.has('e', "bufSize is short. bufSize[" + std::to_string(length) +
                                      "], srcBufSize[" + std::to_string(length + 1) + "]"));
        EXPECT_EQ(c.get(c.handle, &buffer[0], length + 1, &code), length) << c.name;
        EXPECT_EQ(code, 0u);
        // The buffer also contains the terminator, so c_str() is used to cut the string there
        // before comparing.
        EXPECT_EQ(std::string(buffer.c_str()), c.text);
    }
}

TEST_F(HandleValues, Attributes) {
    void* root = load("<cmd a=\"1\" xmlns:p=\"urn:p\"/>");
    EXPECT_EQ(SetAttribute(root, "b", "2"), 0u);
    // The new value takes the place of the old one without a duplicate, and a is still written
    // before b although it was set later.
    EXPECT_EQ(SetAttribute(root, "a", "3"), 0u);  // the same name gives way
    EXPECT_EQ(SetAttribute(root, "p:c", "4"), 0u);
    EXPECT_EQ(compactXml(doc_), "<cmd xmlns:p=\"urn:p\" a=\"3\" b=\"2\" p:c=\"4\"></cmd>");
    EXPECT_EQ(RemoveAttribute(root, "b"), 0u);
    // Removing a name that is not there counts as success.
    EXPECT_EQ(RemoveAttribute(root, "absent"), 0u);
    EXPECT_EQ(RemoveAttribute(root, "xmlns:p"), 0u);  // declarations are no attributes
    EXPECT_EQ(compactXml(doc_), "<cmd xmlns:p=\"urn:p\" a=\"3\" p:c=\"4\"></cmd>");

    // The list and the written form differ in order: the list has a, p:c and then the declaration,
    // while the output puts the declaration first. Index 2 is therefore xmlns:p.
    const std::vector<void*> members = attributesOf(root);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(textOf(GetAttributeName, members[2]), "xmlns:p");
    EXPECT_EQ(textOf(GetAttributeValue, members[2]), "urn:p");
    EXPECT_EQ(PutAttributeValue(members[0], "5"), 0u);
    // Through its handle a declaration can be changed, although RemoveAttribute passes it over.
    // The new URI shows in the output and p:c keeps its prefix.
    EXPECT_EQ(PutAttributeValue(members[2], "urn:q"), 0u);
    EXPECT_EQ(compactXml(doc_), "<cmd xmlns:p=\"urn:q\" a=\"5\" p:c=\"4\"></cmd>");
}

TEST_F(HandleValues, AttributeFunctionsOnAnElementHandle) {
    void* root = load("<cmd a=\"1\">t</cmd>");
    unsigned int code = 99;
    EXPECT_EQ(GetAttributeValue(root, nullptr, 0, &code), 0u);
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(log_.has('e', "this node is not attribute-node."));
    // Reading and writing both refuse an element handle with code 1, each with its own message.
    EXPECT_EQ(PutAttributeValue(root, "x"), 1u);
    EXPECT_TRUE(log_.has('e', "this node is not Attribute."));
    EXPECT_EQ(compactXml(doc_), "<cmd a=\"1\">t</cmd>");
}

// Writers refuse text that is not UTF-8, before any change.
TEST_F(HandleValues, TextThatIsNotUtf8) {
    void* root = load("<cmd a=\"1\">t</cmd>");
    void* attribute = attributesOf(root)[0];
    const std::string before = compactXml(doc_);
    // The byte C3 opens a two-byte sequence and needs a second byte from 80 to BF; 28 is outside
    // that range.
    const char* bad = "\xc3\x28";
    EXPECT_EQ(SetElementValue(root, bad, 0), 1u);
    EXPECT_EQ(SetElementValue(root, bad, 1), 1u);
    EXPECT_EQ(ReplaceElementValue(root, bad, 0), 1u);
    // Name and value are tried separately, since bad bytes in either one must stop the call.
    EXPECT_EQ(SetAttribute(root, bad, "v"), 1u);
    EXPECT_EQ(SetAttribute(root, "n", bad), 1u);
    EXPECT_EQ(RemoveAttribute(root, bad), 1u);
    EXPECT_EQ(PutAttributeValue(attribute, bad), 1u);
    EXPECT_TRUE(log_.has('e', "Convert C String to NSString failed."));
    EXPECT_EQ(compactXml(doc_), before);
}

// Text that XML cannot carry would be written into a document that no longer
// loads: every writer refuses it with the reason, before any change.
TEST_F(HandleValues, TextXmlCannotCarryIsRefused) {
    const struct {
        const char* text;
        const char* reason;
    } texts[] = {
        {"v\x02", "text holds a character XML cannot carry (U+0002)."},
        {"\x1f", "text holds a character XML cannot carry (U+001F)."},
        {"a\x0b"
         "b",
         "text holds a character XML cannot carry (U+000B)."},
        {"\xef\xbf\xbe", "text holds a character XML cannot carry (U+FFFE)."},
        {"x\xef\xbf\xbf", "text holds a character XML cannot carry (U+FFFF)."},
    };
    enum Writer {
        kValue,
        kCData,
        kReplace,
        kAttributeValue,
        kAttributeName,
        kPut,
        kPutDeclaration
    };
    for (const auto& t : texts) {
        for (Writer writer :
             {kValue, kCData, kReplace, kAttributeValue, kAttributeName, kPut, kPutDeclaration}) {
            SCOPED_TRACE(std::string(t.text) + " writer " + std::to_string(writer));
            void* root = load("<cmd a=\"1\" xmlns:p=\"urn:p\">t<e/></cmd>");
            const std::vector<void*> members = attributesOf(root);
            ASSERT_EQ(members.size(), 2u);
            const std::string before = compactXml(doc_);
            log_.take();
            unsigned int rc = 99;
            switch (writer) {
            case kValue: rc = SetElementValue(root, t.text, 0); break;
            case kCData: rc = SetElementValue(root, t.text, 1); break;
            case kReplace: rc = ReplaceElementValue(root, t.text, 0); break;
            case kAttributeValue: rc = SetAttribute(root, "b", t.text); break;
            case kAttributeName: rc = SetAttribute(root, t.text, "v"); break;
            case kPut: rc = PutAttributeValue(members[0], t.text); break;
            case kPutDeclaration: rc = PutAttributeValue(members[1], t.text); break;
            }
            EXPECT_EQ(rc, 1u);
            EXPECT_EQ(compactXml(doc_), before);
            if (writer == kAttributeName)
                EXPECT_TRUE(log_.has('e', std::string("name is not an XML name: ") + t.reason));
            else
                EXPECT_TRUE(log_.has('e', t.reason));
            TearDown();
        }
    }
}

// Everything XML can carry still goes in and comes back the same.
TEST_F(HandleValues, EveryCharacterXmlCanCarryIsTaken) {
    const char* texts[] = {
        "tab\tline\ncarriage\rspace ",
        "\x7f\xc2\x80\xc2\x9f",              // U+007F..U+009F are Chars of XML 1.0
        "\xed\x9f\xbf\xee\x80\x80",          // U+D7FF, U+E000
        "\xef\xbf\xbd",                      // U+FFFD
        "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",  // U+10000, U+10FFFF
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        void* root = load("<cmd a=\"1\"/>");
        EXPECT_EQ(SetAttribute(root, "b", text), 0u);
        EXPECT_EQ(SetElementValue(root, text, 0), 0u);
        const std::vector<void*> members = attributesOf(root);
        ASSERT_EQ(members.size(), 2u);
        EXPECT_EQ(textOf(GetAttributeValue, members[1]), text);
        EXPECT_EQ(textOf(GetElementValue, root), text);
        // And reads back the same from the bytes written.
        unsigned int code = 99;
        std::string bytes(GetXMLandAppDataBin(doc_, nullptr, 0, &code), '\0');
        ASSERT_EQ(code, 0u);
        GetXMLandAppDataBin(doc_, reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size(), &code);
        void* reloaded = element_handles::loadDocument(bytes);
        void* again = handles_.keep(GetDocumentElement(reloaded, &code));
        EXPECT_EQ(textOf(GetElementValue, again), text);
        handles_.clear();
        DeleteDoc(reloaded);
        TearDown();
    }
}

// Names that namespaces cannot read would be written into a document that no
// longer loads.
TEST_F(HandleValues, AttributeNamesThatAreNoXmlNamesAreRefused) {
    for (const char* name : {"p:", ":a", "a:b:c", "1a", "a b", "xmlns:"}) {
        SCOPED_TRACE(name);
        void* root = load("<cmd a=\"1\"/>");
        const std::string before = compactXml(doc_);
        EXPECT_EQ(SetAttribute(root, name, "v"), 1u);
        EXPECT_TRUE(log_.has('e', std::string("name[") + name + "] is not an XML name."));
        EXPECT_EQ(compactXml(doc_), before);
        TearDown();
    }
}

TEST_F(HandleValues, BadParameters) {
    void* root = load("<cmd/>");
    const std::string n = pointerText(nullptr);
    const std::string r = pointerText(root);
    EXPECT_EQ(SetElementValue(root, nullptr, 0), 2u);
    EXPECT_TRUE(log_.has('e', "Bad parameter. element[" + r + "] textValue[" + n + "]"));
    EXPECT_EQ(ReplaceElementValue(nullptr, "x", 0), 2u);
    EXPECT_EQ(SetAttribute(root, "a", nullptr), 2u);
    EXPECT_EQ(SetAttribute(root, nullptr, "v"), 2u);
    EXPECT_EQ(RemoveAttribute(root, nullptr), 2u);
    EXPECT_TRUE(log_.has('e', "Bad parameter. element[" + r + "] pAttributeName[" + n + "]"));
    // Kept in a variable so that the call and the expected message use the same address; two equal
    // literals need not share one.
    const char* value = "v";
    EXPECT_EQ(PutAttributeValue(nullptr, value), 2u);
    EXPECT_TRUE(log_.has(
        'e', "Bad parameter. attribute[" + n + "] pAttributeValue[" + pointerText(value) + "]"));
    unsigned int code = 99;
    for (TextGetter get : {GetElementValue, GetElementText, GetAttributeName, GetAttributeValue}) {
        code = 99;
        EXPECT_EQ(get(nullptr, nullptr, 0, &code), 0u);
        EXPECT_EQ(code, 2u);
        // With no code pointer the getters return 0 even for a valid handle.
        EXPECT_EQ(get(root, nullptr, 0, nullptr), 0u);
    }
    EXPECT_TRUE(
        log_.has('e', "Bad parameter. attribute[" + n + "] pErrCode[" + pointerText(&code) + "]"));
    // None of the refused calls may have added an attribute or text.
    EXPECT_EQ(compactXml(doc_), "<cmd></cmd>");
}

}  // namespace
