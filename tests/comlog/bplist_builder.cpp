/*
 * Encodes each value as a marker byte, with a payload where needed, and appends it to objects_;
 * the index returned is what array and dict store as a reference. Children are therefore normally
 * added before their parents. build writes the objects in insertion order, then the offset table
 * and the trailer, and leaves the builder unchanged. Neither the references nor the top index are
 * checked.
 */
#include "bplist_builder.h"

#include <cstring>

namespace comlog_test {
namespace {

// Keeps only the low width bytes: 0x1234 gives 12 34 at width 2, but just 34 at width 1. The width
// must not exceed 8, the size of the shifted value.
std::string bigEndian(uint64_t value, size_t width) {
    std::string out(width, '\0');
    for (size_t i = 0; i < width; ++i) out[width - 1 - i] = static_cast<char>(value >> (8 * i));
    return out;
}

}  // namespace

// A count below 15 fits the marker's low half: three ASCII characters give 0x53. From 15 on, that
// half is F and the count follows as an 8-byte integer object, marker 0x13.
std::string BplistBuilder::header(unsigned type, size_t count) {
    if (count < 15) return std::string(1, static_cast<char>((type << 4) | count));
    return std::string(1, static_cast<char>((type << 4) | 0x0F)) + "\x13" + bigEndian(count, 8);
}

size_t BplistBuilder::raw(const std::string& bytes) {
    objects_.push_back(bytes);
    return objects_.size() - 1;
}

size_t BplistBuilder::ascii(const std::string& text) {
    return raw(header(0x5, text.size()) + text);
}

// The count is in 16-bit units, not bytes or characters, so a surrogate pair counts as two.
size_t BplistBuilder::utf16(const std::u16string& text) {
    std::string bytes = header(0x6, text.size());
    for (char16_t unit : text) bytes += bigEndian(unit, 2);
    return raw(bytes);
}

size_t BplistBuilder::integer(int64_t value) {
    return raw("\x13" + bigEndian(static_cast<uint64_t>(value), 8));
}

size_t BplistBuilder::real(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return raw("\x23" + bigEndian(bits, 8));
}

size_t BplistBuilder::boolean(bool value) { return raw(value ? "\x09" : "\x08"); }

size_t BplistBuilder::data(const std::string& bytes) {
    return raw(header(0x4, bytes.size()) + bytes);
}

size_t BplistBuilder::date(double secondsSince2001) {
    uint64_t bits;
    std::memcpy(&bits, &secondsSince2001, sizeof bits);
    return raw("\x33" + bigEndian(bits, 8));
}

size_t BplistBuilder::array(const std::vector<size_t>& items) {
    std::string bytes = header(0xA, items.size());
    for (size_t item : items) bytes += bigEndian(item, 1);
    return raw(bytes);
}

// All key references come before all value references: {0,1} and {2,3} give D2 00 02 01 03.
size_t BplistBuilder::dict(const std::vector<std::pair<size_t, size_t>>& entries) {
    std::string bytes = header(0xD, entries.size());
    for (const auto& entry : entries) bytes += bigEndian(entry.first, 1);
    for (const auto& entry : entries) bytes += bigEndian(entry.second, 1);
    return raw(bytes);
}

std::string BplistBuilder::build(size_t top) const {
    std::string out = "bplist00";
    std::vector<size_t> offsets;
    for (const std::string& object : objects_) {
        offsets.push_back(out.size());
        out += object;
    }
    const size_t table = out.size();
    // Offsets count from the start of the output, so the first is 8, after the magic; at two bytes
    // each, objects must start below 65536.
    for (size_t offset : offsets) out += bigEndian(offset, 2);
    out += std::string(6, '\0');
    out += '\x02';  // offset width
    out += '\x01';  // reference width
    out += bigEndian(objects_.size(), 8);
    out += bigEndian(top, 8);
    out += bigEndian(table, 8);
    return out;
}

// Braces evaluate left to right, so each key precedes its value. One pair gives key 0, value 1,
// inner dictionary 2, "logging" 3 and root 4.
std::string binaryLoggingSettings(const std::vector<std::pair<std::string, std::string>>& keys) {
    BplistBuilder builder;
    std::vector<std::pair<size_t, size_t>> entries;
    for (const auto& key : keys)
        entries.push_back({builder.ascii(key.first), builder.ascii(key.second)});
    const size_t logging = builder.dict(entries);
    const size_t root = builder.dict({{builder.ascii("logging"), logging}});
    return builder.build(root);
}

}  // namespace comlog_test
