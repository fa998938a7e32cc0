// Binary property lists ("bplist00"): objects addressed through an offset
// table, the layout described by the 32-byte trailer at the end of the file.
// Every offset, count and reference is checked against the file before use.
#include <cstdint>
#include <cstring>
#include <optional>

#include "comlog/plist_budget.h"
#include "comlog/plist_reader.h"

namespace comlog {
namespace {

using ObjectPtr = std::unique_ptr<PlistObject>;

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;
// Far beyond any settings file; with the byte budget, shared objects cannot
// let a small file expand into a large tree.
constexpr size_t kMaxDecodedObjects = 1u << 18;
// Nesting costs call stack, since readObject, readAt and the container readers call each other.
// The root is at depth 0, so 256 is the deepest level still read.
constexpr int kMaxDepth = 256;

// readRoot has to run first: it takes the layout from the trailer into the fields that fits and
// objectOffset rely on. From there readObject turns a reference into an offset, readAt picks a
// reader by the marker byte, and arrays and dictionaries come back to readObject for their
// members. A failure anywhere returns null and gives up the whole tree. The content is only
// pointed to, so the string must outlive the reader. One reader serves one document, as the budget
// and decoded_ are not reset.
class BinaryReader {
public:
    explicit BinaryReader(const std::string& content)
        : data_(reinterpret_cast<const unsigned char*>(content.data())),
          size_(content.size()),
          budget_(content.size()) {}

    ObjectPtr readRoot();

private:
    bool readUnsigned(size_t offset, size_t width, uint64_t* out) const;
    bool objectOffset(uint64_t reference, size_t* out) const;
    bool readCount(size_t* cursor, unsigned info, uint64_t* count) const;
    struct Payload {
        size_t start;  // offset of the first unit
        size_t units;
    };
    std::optional<Payload> readPayload(size_t offset, unsigned info, size_t unitSize,
                                       size_t decodedPerUnit);
    bool fits(size_t offset, uint64_t count, size_t width) const;
    ObjectPtr readObject(uint64_t reference, int depth);
    ObjectPtr readAt(size_t offset, int depth);
    ObjectPtr readInteger(size_t offset, unsigned info) const;
    ObjectPtr readReal(size_t offset, unsigned info, PlistKind kind) const;
    ObjectPtr readData(size_t offset, unsigned info);
    ObjectPtr readAsciiString(size_t offset, unsigned info);
    ObjectPtr readUtf16String(size_t offset, unsigned info);
    ObjectPtr readArray(size_t offset, unsigned info, int depth);
    ObjectPtr readDictionary(size_t offset, unsigned info, int depth);
    bool readReferences(size_t cursor, uint64_t count, std::vector<uint64_t>& references) const;

    const unsigned char* data_;
    size_t size_;
    size_t offsetSize_ = 0;
    size_t referenceSize_ = 0;
    uint64_t objectCount_ = 0;
    size_t offsetTable_ = 0;  // also the end of the object area
    // One flag for each object number, set while that object is being read. It is sized once, in
    // readRoot, so a reference into it stays good during the recursion.
    std::vector<char> inProgress_;
    // Counts readings, not distinct objects: an object referred to ten times adds ten.
    size_t decoded_ = 0;
    DecodeBudget budget_;
};

// Reads a big-endian number of 1 to 8 bytes: 01 02 gives 0x0102, or 258. The limit here is the end
// of the file, because the trailer and the offset table are read this way too; object contents go
// through fits first.
bool BinaryReader::readUnsigned(size_t offset, size_t width, uint64_t* out) const {
    // offset is compared with size_ before the subtraction, which would wrap around otherwise.
    if (width == 0 || width > 8 || offset > size_ || size_ - offset < width) return false;
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = (value << 8) | data_[offset + i];
    *out = value;
    return true;
}

// True when count items of width bytes starting at offset lie in the object area.
bool BinaryReader::fits(size_t offset, uint64_t count, size_t width) const {
    if (offset > offsetTable_) return false;
    const uint64_t room = offsetTable_ - offset;
    // Dividing the room avoids the overflow that count * width could have with a count from the
    // file. 100 bytes of room take 50 units of width 2, and 51 are refused.
    return width == 0 || count <= room / width;
}

bool BinaryReader::objectOffset(uint64_t reference, size_t* out) const {
    if (reference >= objectCount_) return false;
    uint64_t offset = 0;
    // The product stays inside the table, since readRoot made sure that objectCount_ entries fit
    // in front of the trailer.
    if (!readUnsigned(offsetTable_ + static_cast<size_t>(reference) * offsetSize_, offsetSize_,
                      &offset)) {
        return false;
    }
    // Offsets into the header, the table or the trailer are refused, so readAt can take the marker
    // byte without a check of its own.
    if (offset < kHeaderSize || offset >= offsetTable_) return false;
    *out = static_cast<size_t>(offset);
    return true;
}

ObjectPtr BinaryReader::readRoot() {
    // Header, trailer and at least one byte between them: 41 bytes. This also keeps the
    // subtraction below from wrapping.
    if (size_ < kHeaderSize + kTrailerSize + 1) return nullptr;
    const size_t trailer = size_ - kTrailerSize;
    uint64_t top = 0, table = 0;
    // In the trailer, byte 6 is the width of a table entry and byte 7 that of a reference. Three
    // eight-byte numbers follow: the object count, the root's reference and the table's offset.
    offsetSize_ = data_[trailer + 6];
    referenceSize_ = data_[trailer + 7];
    if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8) {
        return nullptr;
    }
    if (!readUnsigned(trailer + 8, 8, &objectCount_) || !readUnsigned(trailer + 16, 8, &top) ||
        !readUnsigned(trailer + 24, 8, &table)) {
        return nullptr;
    }
    // With 20 bytes between table and trailer and two-byte entries, at most 10 objects pass. This
    // also bounds the size of inProgress_ by that of the file, so it must come before the assign.
    if (table < kHeaderSize || table > trailer || objectCount_ == 0 ||
        objectCount_ > (trailer - table) / offsetSize_) {
        return nullptr;
    }
    offsetTable_ = static_cast<size_t>(table);
    inProgress_.assign(static_cast<size_t>(objectCount_), 0);
    return readObject(top, 0);
}

ObjectPtr BinaryReader::readObject(uint64_t reference, int depth) {
    size_t offset = 0;
    // Every reading is charged, even of an object read before, because each reference gets its own
    // copy in the tree. objectOffset also proves that the reference is a valid index into
    // inProgress_.
    if (depth > kMaxDepth || ++decoded_ > kMaxDecodedObjects ||
        !budget_.take(DecodeBudget::kObjectCost) || !objectOffset(reference, &offset)) {
        return nullptr;
    }
    // A reference back to an object still being read would never end.
    char& busy = inProgress_[static_cast<size_t>(reference)];
    if (busy) return nullptr;
    busy = 1;
    ObjectPtr object = readAt(offset, depth);
    // Cleared again because the same object may stand in several places of the tree, just not
    // inside itself.
    busy = 0;
    return object;
}

ObjectPtr BinaryReader::readAt(size_t offset, int depth) {
    // The high nibble is the type and the low one a size or count: 0x5A is an ASCII string of 10
    // characters.
    const unsigned marker = data_[offset];
    const unsigned info = marker & 0x0F;
    switch (marker >> 4) {
    case 0x0:
        if (marker == 0x08 || marker == 0x09) {
            auto object = std::make_unique<PlistObject>(PlistKind::kBoolean);
            object->boolean = marker == 0x09;
            return object;
        }
        return nullptr;  // null and fill objects have no place in a property list
    case 0x1: return readInteger(offset, info);
    case 0x2: return readReal(offset, info, PlistKind::kReal);
    case 0x3: return marker == 0x33 ? readReal(offset, 3, PlistKind::kDate) : nullptr;
    case 0x4: return readData(offset, info);
    case 0x5: return readAsciiString(offset, info);
    case 0x6: return readUtf16String(offset, info);
    case 0xA: return readArray(offset, info, depth);
    case 0xD: return readDictionary(offset, info, depth);
    default: return nullptr;  // UIDs and sets belong to archives, not to property lists
    }
}

ObjectPtr BinaryReader::readInteger(size_t offset, unsigned info) const {
    if (info > 4) return nullptr;
    // info 0 to 4 gives 1, 2, 4, 8 or 16 bytes.
    const size_t width = size_t{1} << info;
    if (!fits(offset + 1, 1, width)) return nullptr;
    uint64_t value = 0;
    auto object = std::make_unique<PlistObject>(PlistKind::kInteger);
    if (width == 16) {
        // Unsigned values above the signed range: the high half must be zero.
        uint64_t high = 0;
        if (!readUnsigned(offset + 1, 8, &high) || high != 0 ||
            !readUnsigned(offset + 9, 8, &value)) {
            return nullptr;
        }
        // A low half of 2^63 is stored as the bits of the most negative long long; the flag tells
        // the user of the value to read it as unsigned. A 16-byte value within the signed range
        // needs no flag.
        object->integerIsUnsigned = value > static_cast<uint64_t>(INT64_MAX);
    } else if (!readUnsigned(offset + 1, width, &value)) {
        return nullptr;
    }
    // Eight-byte integers are signed; narrower ones are unsigned.
    object->integer = static_cast<long long>(value);
    return object;
}

ObjectPtr BinaryReader::readReal(size_t offset, unsigned info, PlistKind kind) const {
    if (info != 2 && info != 3) return nullptr;
    const size_t width = size_t{1} << info;
    uint64_t bits = 0;
    if (!fits(offset + 1, 1, width) || !readUnsigned(offset + 1, width, &bits)) return nullptr;
    auto object = std::make_unique<PlistObject>(kind);
    if (width == 4) {
        // Narrowed as a number before the copy, so that the right four bytes are taken whatever
        // the byte order of the machine.
        const uint32_t narrow = static_cast<uint32_t>(bits);
        float value;
        std::memcpy(&value, &narrow, sizeof value);
        object->real = value;
    } else {
        std::memcpy(&object->real, &bits, sizeof object->real);
    }
    return object;
}

// The count sits in the marker's low nibble, or in an integer object after it
// when the nibble is 0xF; cursor moves to the first byte of the contents.
bool BinaryReader::readCount(size_t* cursor, unsigned info, uint64_t* count) const {
    *cursor += 1;
    if (info != 0x0F) {
        *count = info;
        return true;
    }
    if (*cursor >= offsetTable_) return false;
    const unsigned marker = data_[*cursor];
    // 5F 10 14 is a string of 20 characters: nibble F, then a one-byte integer object holding
    // 0x14. The cursor ends three bytes after the marker. Counts wider than eight bytes are
    // refused.
    if ((marker >> 4) != 0x1 || (marker & 0x0F) > 3) return false;
    const size_t width = size_t{1} << (marker & 0x0F);
    if (!fits(*cursor + 1, 1, width) || !readUnsigned(*cursor + 1, width, count)) return false;
    *cursor += 1 + width;
    return true;
}

// The units of a data or string object: where they start and how many, once
// they fit the file and what they decode to (decodedPerUnit bytes each at
// most) fits the budget.
std::optional<BinaryReader::Payload> BinaryReader::readPayload(size_t offset, unsigned info,
                                                               size_t unitSize,
                                                               size_t decodedPerUnit) {
    size_t cursor = offset;
    uint64_t units = 0;
    // The order matters: once fits has passed, units is no larger than the file, so the product
    // for the budget cannot overflow. Nothing is allocated until both have passed.
    if (!readCount(&cursor, info, &units) || !fits(cursor, units, unitSize) ||
        !budget_.take(decodedPerUnit * static_cast<size_t>(units))) {
        return std::nullopt;
    }
    return Payload{cursor, static_cast<size_t>(units)};
}

ObjectPtr BinaryReader::readData(size_t offset, unsigned info) {
    const std::optional<Payload> bytes = readPayload(offset, info, 1, 1);
    if (!bytes) return nullptr;
    auto object = std::make_unique<PlistObject>(PlistKind::kData);
    object->bytes.assign(data_ + bytes->start, data_ + bytes->start + bytes->units);
    return object;
}

ObjectPtr BinaryReader::readAsciiString(size_t offset, unsigned info) {
    const std::optional<Payload> text = readPayload(offset, info, 1, 1);
    if (!text) return nullptr;
    auto object = std::make_unique<PlistObject>(PlistKind::kString);
    object->text.assign(reinterpret_cast<const char*>(data_ + text->start), text->units);
    for (unsigned char c : object->text) {
        if (c >= 0x80) return nullptr;  // wider text is stored as UTF-16
    }
    return object;
}

// Writes one to four bytes by the size of the code point: U+20AC becomes E2 82 AC. Surrogates must
// be sorted out by the caller, as they are not looked for here.
void appendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

ObjectPtr BinaryReader::readUtf16String(size_t offset, unsigned info) {
    // Three UTF-8 bytes at most for every UTF-16 unit.
    const std::optional<Payload> text = readPayload(offset, info, 2, 3);
    if (!text) return nullptr;
    const size_t cursor = text->start;
    const size_t units = text->units;
    auto object = std::make_unique<PlistObject>(PlistKind::kString);
    for (size_t i = 0; i < units; ++i) {
        const uint32_t unit = (uint32_t{data_[cursor + 2 * i]} << 8) | data_[cursor + 2 * i + 1];
        if (unit >= 0xDC00 && unit <= 0xDFFF) return nullptr;  // a low surrogate alone
        // Units outside the surrogate range are code points by themselves.
        if (unit < 0xD800 || unit > 0xDBFF) {
            appendUtf8(object->text, unit);
            continue;
        }
        // Steps on to the second unit of the pair; a high surrogate as the last unit has none and
        // makes the string invalid.
        if (++i == units) return nullptr;
        const uint32_t low = (uint32_t{data_[cursor + 2 * i]} << 8) | data_[cursor + 2 * i + 1];
        if (low < 0xDC00 || low > 0xDFFF) return nullptr;
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Such a pair takes four UTF-8
        // bytes, within the six charged for its two units.
        appendUtf8(object->text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    }
    return object;
}

bool BinaryReader::readReferences(size_t cursor, uint64_t count,
                                  std::vector<uint64_t>& references) const {
    // Checked before the resize, so that a huge count in a small file cannot ask for a huge
    // allocation.
    if (!fits(cursor, count, referenceSize_)) return false;
    references.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < references.size(); ++i) {
        if (!readUnsigned(cursor + i * referenceSize_, referenceSize_, &references[i])) {
            return false;
        }
    }
    return true;
}

ObjectPtr BinaryReader::readArray(size_t offset, unsigned info, int depth) {
    size_t cursor = offset;
    uint64_t count = 0;
    std::vector<uint64_t> references;
    if (!readCount(&cursor, info, &count) || !readReferences(cursor, count, references)) {
        return nullptr;
    }
    auto array = std::make_unique<PlistObject>(PlistKind::kArray);
    // An array without members is valid and skips the loop. One bad member makes the whole array
    // fail.
    for (uint64_t reference : references) {
        ObjectPtr item = readObject(reference, depth + 1);
        if (!item) return nullptr;
        array->items.push_back(std::move(item));
    }
    return array;
}

ObjectPtr BinaryReader::readDictionary(size_t offset, unsigned info, int depth) {
    size_t cursor = offset;
    uint64_t count = 0;
    std::vector<uint64_t> references;
    // The keys' references come first, then the values' in the same order.
    if (!readCount(&cursor, info, &count) || count > UINT64_MAX / 2 ||
        !readReferences(cursor, count * 2, references)) {
        return nullptr;
    }
    auto dictionary = std::make_unique<PlistDictionary>();
    const size_t entries = static_cast<size_t>(count);
    for (size_t i = 0; i < entries; ++i) {
        ObjectPtr key = readObject(references[i], depth + 1);
        if (!key || key->kind() != PlistKind::kString) return nullptr;
        // With two entries the references are key 0, key 1, value 0, value 1, so the value of key
        // i is at 2 + i.
        ObjectPtr value = readObject(references[entries + i], depth + 1);
        if (!value) return nullptr;
        dictionary->set(std::move(key->text), std::move(value));
    }
    return dictionary;
}

}  // namespace

// The size is checked before the reader is built, because the budget's product relies on it. The
// "bplist00" header is not looked at here; parsePropertyList has matched it before calling.
std::unique_ptr<PlistObject> parseBinaryPropertyList(const std::string& content) {
    if (content.size() > kMaxPropertyListSize) return nullptr;
    return BinaryReader(content).readRoot();
}

}  // namespace comlog
