// The property-list reader on its own: every value type in both forms, and
// malformed or hostile input refused without harm.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "bplist_builder.h"
#include "comlog/plist_reader.h"

namespace {

using comlog::PlistKind;
using comlog::PlistObject;
using comlog_test::BplistBuilder;

// body goes in unescaped and unchecked, so a caller can pass markup that is broken or holds no
// value or two; the wrapper itself stays well-formed, which leaves the body as the only cause of a
// refusal.
std::string xmlPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>\n";
}

// Null means either that dict is not a dictionary or that the lookup found nothing, so callers
// assert before they dereference. The pointer is borrowed from the parsed tree: the root's
// unique_ptr must outlive it.
const PlistObject* entry(const PlistObject* dict, const std::string& key) {
    const comlog::PlistDictionary* dictionary = comlog::asDictionary(dict);
    return dictionary == nullptr ? nullptr : dictionary->find(key);
}

// The same document in both forms must read the same.
void expectSampleValues(const PlistObject* root) {
    // A failed ASSERT leaves only this helper, not the calling test. It has to come first, because
    // a refused document arrives here as null.
    ASSERT_NE(comlog::asDictionary(root), nullptr);
    ASSERT_NE(entry(root, "text"), nullptr);
    EXPECT_EQ(entry(root, "text")->kind(), PlistKind::kString);
    // Ten bytes of UTF-8: three ASCII letters, two bytes for U+00E9, a space and four bytes for
    // U+1F600. The XML form supplies the last character as a numeric reference, the binary form as
    // a UTF-16 surrogate pair, and both must end up as these bytes.
    EXPECT_EQ(entry(root, "text")->text, "caf\xC3\xA9 \xF0\x9F\x98\x80");
    ASSERT_NE(entry(root, "count"), nullptr);
    EXPECT_EQ(entry(root, "count")->kind(), PlistKind::kInteger);
    EXPECT_EQ(entry(root, "count")->integer, -42);
    ASSERT_NE(entry(root, "ratio"), nullptr);
    EXPECT_DOUBLE_EQ(entry(root, "ratio")->real, 2.5);
    ASSERT_NE(entry(root, "on"), nullptr);
    EXPECT_TRUE(entry(root, "on")->boolean);
    ASSERT_NE(entry(root, "off"), nullptr);
    // The kind is checked as well because a false value alone would not tell a parsed <false/>
    // from a field that was never set.
    EXPECT_EQ(entry(root, "off")->kind(), PlistKind::kBoolean);
    EXPECT_FALSE(entry(root, "off")->boolean);
    ASSERT_NE(entry(root, "blob"), nullptr);
    // The trailing zero byte must survive, so the length has to come from the data and not from a
    // terminator.
    EXPECT_EQ(entry(root, "blob")->bytes, (std::vector<unsigned char>{'a', 'b', 'c', 0}));
    ASSERT_NE(entry(root, "when"), nullptr);
    EXPECT_EQ(entry(root, "when")->kind(), PlistKind::kDate);
    // Dates are held as seconds since 2001-01-01 00:00:00 UTC: the 365 days of 2001 plus one day
    // of 2002 make 366 days, and 3661 is one hour, one minute and one second.
    EXPECT_DOUBLE_EQ(entry(root, "when")->real, 86400.0 * 366 + 3661);  // 2002-01-02 01:01:01
    const PlistObject* list = entry(root, "list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items.size(), 2u);
    EXPECT_EQ(list->items[0]->text, "one");
    EXPECT_EQ(entry(list->items[1].get(), "inner")->text, "deep");
}

TEST(ComlogPlist, XmlFormReadsEveryType) {
    // The base64 text is split by a line break and a space, which the decoder has to skip: "YWJj"
    // gives "abc" and "AA==" the single zero byte.
    const std::string xml = xmlPlist(
        "<dict>\n"
        "  <key>text</key><string>caf\xC3\xA9 &#x1F600;</string>\n"
        "  <key>count</key><integer>-42</integer>\n"
        "  <key>ratio</key><real>2.5</real>\n"
        "  <key>on</key><true/>\n"
        "  <!-- comments are skipped -->\n"
        "  <key>off</key><false/>\n"
        "  <key>blob</key><data>YWJj\n AA==</data>\n"
        "  <key>when</key><date>2002-01-02T01:01:01Z</date>\n"
        "  <key>list</key><array><string>one</string>"
        "<dict><key>inner</key><string>deep</string></dict></array>\n"
        "</dict>");
    std::unique_ptr<PlistObject> root = comlog::parsePropertyList(xml);
    expectSampleValues(root.get());
}

TEST(ComlogPlist, BinaryFormReadsEveryType) {
    BplistBuilder b;
    // Each builder call appends an object and returns its index, and containers refer to their
    // members by that index. The nested dictionary is therefore built before the list that names
    // it.
    const size_t inner = b.dict({{b.ascii("inner"), b.ascii("deep")}});
    const size_t list = b.array({b.ascii("one"), inner});
    // The blob's length is passed explicitly, since a string made from the literal alone would end
    // before its zero byte.
    const size_t root = b.dict({
        {b.ascii("text"), b.utf16(u"caf\u00e9 \U0001F600")},
        {b.ascii("count"), b.integer(-42)},
        {b.ascii("ratio"), b.real(2.5)},
        {b.ascii("on"), b.boolean(true)},
        {b.ascii("off"), b.boolean(false)},
        {b.ascii("blob"), b.data(std::string("abc\0", 4))},
        {b.ascii("when"), b.date(86400.0 * 366 + 3661)},
        {b.ascii("list"), list},
    });
    std::unique_ptr<PlistObject> parsed = comlog::parsePropertyList(b.build(root));
    expectSampleValues(parsed.get());
}

TEST(ComlogPlist, XmlEdgeValues) {
    // The integer is 2^64 - 1, which no signed 64-bit value can hold. The repeated key and the
    // padded string settle that the last duplicate wins and that white space inside a string is
    // content.
    std::unique_ptr<PlistObject> root = comlog::parsePropertyList(xmlPlist(
        "<dict><key>empty</key><string/><key>big</key><integer>18446744073709551615</integer>"
        "<key>dup</key><string>first</string><key>dup</key><string>last</string>"
        "<key>blank</key><string> 4096 </string></dict>"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(entry(root.get(), "empty")->text, "");
    EXPECT_TRUE(entry(root.get(), "big")->integerIsUnsigned);
    // The value is kept as a bit pattern in the signed field; integerIsUnsigned tells a reader to
    // cast it back, as done here, instead of taking it for -1.
    EXPECT_EQ(static_cast<unsigned long long>(entry(root.get(), "big")->integer),
              18446744073709551615ULL);
    EXPECT_EQ(entry(root.get(), "dup")->text, "last");
    EXPECT_EQ(entry(root.get(), "blank")->text, " 4096 ");
}

TEST(ComlogPlist, MalformedXmlIsRefused) {
    const char* const bodies[] = {
        "<dict><key>a</key></dict>",                          // key without value
        "<dict><string>a</string><string>b</string></dict>",  // value without key
        "<dict><key>a</key><integer>12x</integer></dict>",
        "<dict><key>a</key><real>two</real></dict>",
        "<dict><key>a</key><date>2002-13-02T01:01:01Z</date></dict>",
        "<dict><key>a</key><date>yesterday</date></dict>",
        "<dict><key>a</key><data>***</data></dict>",
        "<dict><key>a</key><unknown/></dict>",
        "<dict><key>a</key><string>open</dict>",  // not well-formed
        "",                                       // no value in the plist element
        "<string>a</string><string>b</string>",   // two values
    };
    for (const char* body : bodies) {
        EXPECT_EQ(comlog::parsePropertyList(xmlPlist(body)), nullptr) << body;
    }
    // These two go in without the wrapper, so the refusal concerns the document as a whole and not
    // a value inside it.
    EXPECT_EQ(comlog::parsePropertyList(""), nullptr);
    EXPECT_EQ(comlog::parsePropertyList("not xml at all"), nullptr);
}

TEST(ComlogPlist, EntitiesAreNeverExpanded) {
    // Neither a file nor an internal entity may find its way into a value.
    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>"
        "<plist><dict><key>a</key><string>&secret;</string></dict></plist>";
    const std::string internal =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY x \"expanded\">]>"
        "<plist><dict><key>a</key><string>&x;</string></dict></plist>";
    for (const std::string& xml : {external, internal}) {
        std::unique_ptr<PlistObject> root = comlog::parsePropertyList(xml);
        // Either outcome passes: no document at all, or one whose value holds no trace of the
        // entity. What must not happen is a parse that substitutes the text.
        if (root == nullptr) continue;  // refusing the document is as good
        const PlistObject* value = entry(root.get(), "a");
        ASSERT_NE(value, nullptr);
        // The password file normally has an entry for root, so that word in the value would show
        // that the external file was read.
        EXPECT_EQ(value->text.find("root"), std::string::npos);
        EXPECT_EQ(value->text.find("expanded"), std::string::npos);
    }
}

TEST(ComlogPlist, MalformedBinaryIsRefused) {
    BplistBuilder cyclic;
    // The first object has index 0, so this array's only member is the array itself; following
    // references without a check would never end.
    cyclic.array({0});     // an array that holds itself
    BplistBuilder badKey;  // keys must be strings
    const size_t number = badKey.integer(1);
    const size_t badKeyRoot = badKey.dict({{number, number}});
    BplistBuilder danglingReference;
    // Index 7 is out of range in a file of one object, so a reference has to be checked against
    // the object count before its offset is looked up.
    danglingReference.array({7});
    BplistBuilder uid;
    uid.raw("\x80\x01");
    BplistBuilder hugeCount;
    // The declared count is vastly larger than the three characters behind it. It must be compared
    // with the bytes that remain, without first adding it to an offset, which could overflow.
    hugeCount.raw(std::string("\x5F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10) + "abc");
    BplistBuilder nonAscii;
    nonAscii.ascii("caf\xE9");
    BplistBuilder loneSurrogate;
    // A high surrogate with no low one after it encodes no character and has no valid UTF-8 form.
    loneSurrogate.utf16(std::u16string(1, static_cast<char16_t>(0xD800)));
    // The last two have no objects: one stops after the header, the other is long enough for the
    // 32-byte trailer but fills it with zeros, so its object count and its offset width are both
    // zero.
    const std::string cases[] = {
        cyclic.build(0),
        badKey.build(badKeyRoot),
        danglingReference.build(0),
        uid.build(0),
        hugeCount.build(0),
        nonAscii.build(0),
        loneSurrogate.build(0),
        "bplist00",
        std::string("bplist00") + std::string(40, '\0'),
    };
    for (const std::string& bytes : cases) {
        EXPECT_EQ(comlog::parsePropertyList(bytes), nullptr);
    }
}

TEST(ComlogPlist, SharedObjectsCannotExplode) {
    // Each array holds the previous one twice: 2^60 leaves if expanded naively.
    BplistBuilder b;
    size_t previous = b.ascii("leaf");
    // Each round adds one object and doubles the leaves: after three rounds previous stands for
    // eight. The finished file has just 61 objects, so its own size gives no hint of the
    // expansion.
    for (int level = 0; level < 60; ++level) previous = b.array({previous, previous});
    EXPECT_EQ(comlog::parsePropertyList(b.build(previous)), nullptr);
}

TEST(ComlogPlist, SharedBytesMayNotExceedABudgetTiedToTheFileSize) {
    // A few kilobytes that hold one value and refer to it again and again:
    // counted by objects this is small, counted by bytes it is not.
    const std::string block(4000, 'x');
    // One builder for each kind of value, so that data, ASCII and UTF-16 strings must each be
    // charged by bytes. Every case expands to 200 times 4000, or 800,000 bytes; the 2000 accented
    // characters take two bytes each in UTF-8 as well.
    BplistBuilder data, ascii, wide;
    const size_t bytes = data.data(block);
    const size_t text = ascii.ascii(block);
    const size_t accented = wide.utf16(std::u16string(2000, u'\u00e9'));
    const std::string cases[] = {
        data.build(data.array(std::vector<size_t>(200, bytes))),
        ascii.build(ascii.array(std::vector<size_t>(200, text))),
        wide.build(wide.array(std::vector<size_t>(200, accented))),
    };
    for (const std::string& file : cases) {
        // This rules out the one-megabyte limit on the file as the reason for the refusal below.
        EXPECT_LT(file.size(), 16000u);
        EXPECT_EQ(comlog::parsePropertyList(file), nullptr);
    }

    // Sharing within reason stays readable: one key and one value used by
    // several dictionaries.
    BplistBuilder modest;
    const size_t key = modest.ascii("level");
    const size_t value = modest.ascii(std::string(300, 'd'));
    std::vector<size_t> dictionaries;
    // Eight separate dictionaries share one key and one value, which comes to about 2400 bytes of
    // repeated text, small enough to be accepted.
    for (int i = 0; i < 8; ++i) dictionaries.push_back(modest.dict({{key, value}}));
    const size_t root = modest.dict({{modest.ascii("all"), modest.array(dictionaries)}});
    std::unique_ptr<PlistObject> parsed = comlog::parsePropertyList(modest.build(root));
    ASSERT_NE(parsed, nullptr);
    const PlistObject* all = entry(parsed.get(), "all");
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->items.size(), 8u);
    // The last user of the shared value is checked, since it must have the full text just as the
    // first does.
    EXPECT_EQ(entry(all->items[7].get(), "level")->text, std::string(300, 'd'));
}

TEST(ComlogPlist, ListsAboveOneMegabyteAreRefused) {
    const std::string filler(1024 * 1024, ' ');
    const std::string small = xmlPlist("<dict><key>a</key><string>b</string></dict>");
    ASSERT_NE(comlog::parsePropertyList(small), nullptr);
    // White space is harmless in itself: only the size decides.
    EXPECT_EQ(comlog::parsePropertyList(small + filler), nullptr);
    // The padding brings the total to exactly 1,048,576 bytes, so this pins the limit itself as
    // still allowed.
    const std::string justBelow = small + std::string(1024 * 1024 - small.size(), ' ');
    EXPECT_NE(comlog::parsePropertyList(justBelow), nullptr);
    // The large object comes last: every offset before it fits the two-byte table.
    for (const size_t size : {size_t{1024 * 1024}, size_t{1024 * 1024 - 100}}) {
        BplistBuilder b;
        const size_t key = b.ascii("a");
        // key + 2 is a forward reference: the key is object 0, this dictionary is 1 and the data
        // added next becomes 2. Another object added in between would shift it.
        const size_t root = b.dict({{key, key + 2}});
        b.data(std::string(size, 'z'));
        const std::string file = b.build(root);
        // The expectation is computed from the finished file, because the builder's header, tables
        // and trailer count towards the limit too. With the first size the payload alone reaches
        // it, so the file is over.
        EXPECT_EQ(comlog::parsePropertyList(file) != nullptr, file.size() <= 1024 * 1024)
            << file.size();
    }
}

TEST(ComlogPlist, CorruptedFilesNeverCrash) {
    BplistBuilder b;
    const size_t root = b.dict({{b.ascii("logging"), b.dict({{b.ascii("level"), b.ascii("d")}})},
                                {b.ascii("list"), b.array({b.integer(1), b.real(1.5)})}});
    const std::string binary = b.build(root);
    const std::string xml =
        xmlPlist("<dict><key>logging</key><dict><key>level</key><string>d</string></dict></dict>");
    // Both originals must parse, otherwise the mutations would start from input that is refused
    // early and would hardly reach the deeper code.
    ASSERT_NE(comlog::parsePropertyList(binary), nullptr);
    ASSERT_NE(comlog::parsePropertyList(xml), nullptr);
    // The fixed seed repeats the same sequence on each run, so a crash can be reproduced.
    std::mt19937 random(12345);
    for (const std::string& original : {binary, xml}) {
        for (int round = 0; round < 3000; ++round) {
            std::string mutated = original;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i) {
                mutated[random() % mutated.size()] = static_cast<char>(random());
            }
            // About a quarter of the inputs are also cut short, possibly to nothing. This comes
            // after the byte changes, whose modulus needs a string that is not empty.
            if (random() % 4 == 0) mutated.resize(random() % mutated.size());
            // The result is ignored because a changed file may still be valid; a tree that does
            // come back is destroyed here, so its release is exercised as well.
            comlog::parsePropertyList(mutated);  // must simply return
        }
    }
}

}  // namespace
