// Strict number parsing: after trimming, the whole text must be the number.
#include <cctype>
#include <cerrno>
#include <limits>
#include <type_traits>
#include <cstdlib>
#include <cstring>

#include "zorvik/plinth.hpp"

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The text to parse: a trimmed copy when trimming was needed, else the text.
class TrimmedText {
public:
    explicit TrimmedText(const char* text) : copy_(trim(text)), text_(copy_ ? copy_ : text) {}
    ~TrimmedText() { free(copy_); }
    TrimmedText(const TrimmedText&) = delete;
    TrimmedText& operator=(const TrimmedText&) = delete;

    const char* get() const { return text_; }

private:
    char* copy_;
    const char* text_;
};

// strtoul reads a "-" after leading blanks as a wrapped value: refuse it.
bool isNegative(const char* text) {
    while (isBlank(*text)) ++text;
    return *text == '-';
}

// The conversion must consume something and stop only at the end.
bool consumedWhole(const char* text, const char* end) { return end != text && *end == '\0'; }

}  // namespace

char* trim(const char* text) {
    if (!text) return nullptr;
    const char* start = text;
    while (isBlank(*start)) ++start;
    size_t length = std::strlen(start);
    while (length > 0 && isBlank(start[length - 1])) --length;
    if (start == text && start[length] == '\0') return nullptr;
    char* copy = static_cast<char*>(malloc(length + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, start, length);
    copy[length] = '\0';
    return copy;
}

namespace {

// One parser for both widths: strtoul/strtol read into the widest type, and
// the value must then fit Unsigned or Signed.
template <typename Unsigned, typename Signed>
bool parseNumber(const char* text, int base, Unsigned* unsignedOut, Signed* signedOut) {
    if (!text) return false;
    const TrimmedText trimmed(text);
    const char* parsed = trimmed.get();
    char* end = nullptr;
    errno = 0;
    if (unsignedOut) {
        if (isNegative(parsed)) return false;
        const unsigned long long value = strtoull(parsed, &end, base);
        if (value > std::numeric_limits<Unsigned>::max() || errno == ERANGE ||
            !consumedWhole(parsed, end)) {
            return false;
        }
        *unsignedOut = static_cast<Unsigned>(value);
        return true;
    }
    if (signedOut) {
        const long long value = strtoll(parsed, &end, base);
        if (value < std::numeric_limits<Signed>::min() ||
            value > std::numeric_limits<Signed>::max() || errno == ERANGE ||
            !consumedWhole(parsed, end)) {
            return false;
        }
        *signedOut = static_cast<Signed>(value);
        return true;
    }
    return false;
}

}  // namespace

bool string_to_any32(const char* text, int base, unsigned int* unsignedOut, int* signedOut) {
    return parseNumber(text, base, unsignedOut, signedOut);
}

bool string_to_any64(const char* text, int base, unsigned long long* unsignedOut,
                     long long* signedOut) {
    return parseNumber(text, base, unsignedOut, signedOut);
}

namespace {

// The typed parsers: the whole text in the given base into out's type.
template <typename Number>
bool parseInto(const char* text, int base, Number* out) {
    if (!text || !out) return false;
    if constexpr (std::is_unsigned<Number>::value) {
        return parseNumber<Number, std::make_signed_t<Number>>(text, base, out, nullptr);
    } else {
        return parseNumber<std::make_unsigned_t<Number>, Number>(text, base, nullptr, out);
    }
}

}  // namespace

namespace plinth {

bool string10_to_uint32(const char* text, unsigned int* out) { return parseInto(text, 10, out); }
bool string10_to_int32(const char* text, int* out) { return parseInto(text, 10, out); }
bool string10_to_uint64(const char* text, unsigned long long* out) {
    return parseInto(text, 10, out);
}
bool string10_to_int64(const char* text, long long* out) { return parseInto(text, 10, out); }
bool string16_to_uint32(const char* text, unsigned int* out) { return parseInto(text, 16, out); }
bool string16_to_int32(const char* text, int* out) { return parseInto(text, 16, out); }
bool string16_to_uint64(const char* text, unsigned long long* out) {
    return parseInto(text, 16, out);
}
bool string16_to_int64(const char* text, long long* out) { return parseInto(text, 16, out); }

}  // namespace plinth
