// Builds binary property lists ("bplist00") for the tests, including broken
// ones: objects are added one by one and referenced by their index.
#ifndef ZORVIK_TEST_BPLIST_BUILDER_H
#define ZORVIK_TEST_BPLIST_BUILDER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace comlog_test {

class BplistBuilder {
public:
    // Each returns the new object's reference (one byte wide: at most 255 objects).
    size_t ascii(const std::string& text);
    size_t utf16(const std::u16string& text);
    size_t integer(int64_t value);
    size_t real(double value);
    size_t boolean(bool value);
    size_t data(const std::string& bytes);
    size_t date(double secondsSince2001);
    size_t array(const std::vector<size_t>& items);
    size_t dict(const std::vector<std::pair<size_t, size_t>>& entries);
    // Any bytes as one object, for markers the reader must refuse.
    size_t raw(const std::string& bytes);

    std::string build(size_t top) const;

private:
    static std::string header(unsigned type, size_t count);
    std::vector<std::string> objects_;
};

// A binary property list {"logging": {key: value, ...}} of string values.
std::string binaryLoggingSettings(const std::vector<std::pair<std::string, std::string>>& keys);

}  // namespace comlog_test

#endif
