/*
 * Converts between C strings, std::string and byte vectors, checking for valid UTF-8 on the way,
 * and cuts byte sequences out of a buffer. Conversions from C text go through utf8Copy, and those
 * to C text end in copyText, which holds the size rules. Failures come back as an empty optional,
 * or as 0 with an error code, because the public functions are noexcept and must let no exception
 * out.
 */
#include "libZorvik/zorvik_Util.h"

#include <cstring>

#include "common_api.h"
#include "plinth/utf8_validity.h"

namespace {

void fail(unsigned int* error, unsigned int code) {
    if (error != nullptr) *error = code;
}

// The size protocol shared by both conversions to NUL-terminated text.
unsigned long copyText(const unsigned char* text, unsigned long length, unsigned char* out,
                       unsigned long bufSize, unsigned int* error) {
    // A size query returns before `bufSize` is looked at, so it cannot fail for lack of room.
    if (out == nullptr) return length;
    // The NUL needs a byte too: a text of 5 bytes fits a `bufSize` of 6, while 5 gives
    // kBufferTooSmall and writes nothing to `out`.
    if (length + 1 > bufSize) {
        ZV_LOG('e', 0, "bufSize is short. bufSize[%lu], srcBufSize[%lu]", bufSize, length + 1);
        fail(error, zorvik::kBufferTooSmall);
        return 0;
    }
    if (length > 0) std::memcpy(out, text, length);
    out[length] = '\0';
    return length;
}

}  // namespace

namespace {

// The UTF-8 bytes of a NUL-terminated text as a container of their own; none
// for bytes that are not UTF-8 or when memory runs out.
template <typename Container>
std::optional<Container> utf8Copy(const char* text) noexcept {
    const size_t length = std::strlen(text);
    if (!plinth::detail::isValidUtf8(reinterpret_cast<const unsigned char*>(text), length))
        return std::nullopt;
    try {
        // The allocation may throw, and an exception leaving this noexcept function would end the
        // process.
        return Container(text, text + length);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> Zorvik_Util::cstrtostring(const char* text) noexcept {
    // Tested here because utf8Copy calls strlen on the pointer at once.
    if (text == nullptr) return std::nullopt;
    return utf8Copy<std::string>(text);
}

std::optional<Zorvik_Util::Bytes> Zorvik_Util::cstrtodata(const char* text) noexcept {
    if (text == nullptr) {
        ZV_LOG('e', 0, "nullTerminatedCString is NULL.");
        return std::nullopt;
    }
    // Straight to bytes: the same check as cstrtostring without a copy in between.
    return utf8Copy<Bytes>(text);
}

unsigned long Zorvik_Util::stringtocstr(const std::string* string, char* out, unsigned long bufSize,
                                        unsigned int* error) noexcept {
    if (string == nullptr) {
        ZV_LOG('e', 0, "string is NULL.");
        fail(error, zorvik::kFailed);
        return 0;
    }
    return stringtocstr(std::string_view(*string), out, bufSize, error);
}

unsigned long Zorvik_Util::stringtocstr(std::string_view string, char* out, unsigned long bufSize,
                                        unsigned int* error) noexcept {
    // Points the view at a real empty string, so that memchr below is not given a null pointer.
    if (string.empty()) string = "";  // an empty view may hold no pointer
    const auto* text = reinterpret_cast<const unsigned char*>(string.data());
    // A NUL inside the text is refused, since a C reader would stop there while the returned
    // length counted the bytes behind it.
    if (!plinth::detail::isValidUtf8(text, string.size()) ||
        std::memchr(text, '\0', string.size()) != nullptr) {
        ZV_LOG('e', 0, "[NSString cStringUsingEncoding:] failed.");
        fail(error, zorvik::kFailed);
        return 0;
    }
    // An empty string also returns 0, with `error` untouched; a caller that must tell this from a
    // failure sets its error variable to 0 beforehand.
    return copyText(text, string.size(), reinterpret_cast<unsigned char*>(out), bufSize, error);
}

unsigned long Zorvik_Util::datatocstr(const Bytes* data, unsigned char* out, unsigned long bufSize,
                                      unsigned int* error) noexcept {
    if (data == nullptr) {
        ZV_LOG('e', 0, "data is NULL.");
        fail(error, zorvik::kFailed);
        return 0;
    }
    return datatocstr(data->data(), data->size(), out, bufSize, error);
}

unsigned long Zorvik_Util::datatocstr(const unsigned char* data, size_t size, unsigned char* out,
                                      unsigned long bufSize, unsigned int* error) noexcept {
    // Checks the encoding only; unlike stringtocstr, it makes no separate search for a NUL among
    // the bytes.
    if (!plinth::detail::isValidUtf8(data, size)) {
        ZV_LOG('e', 0, "[NSString initWithData: encoding:] failed.");
        fail(error, zorvik::kFailed);
        return 0;
    }
    return copyText(data, size, out, bufSize, error);
}

std::optional<Zorvik_Util::Bytes> Zorvik_Util::removeBytesInData(const Bytes* data,
                                                                 const unsigned char* bytes,
                                                                 unsigned long length) noexcept {
    if (data == nullptr || bytes == nullptr) {
        ZV_LOG('e', 0, "bad parameter. data[%p] targetBytes[%p]", static_cast<const void*>(data),
               static_cast<const void*>(bytes));
        return std::nullopt;
    }
    Bytes removed;
    try {
        // The result is never longer than the input, so with this room reserved the inserts below
        // need no further allocation that could throw outside the try.
        removed.reserve(data->size());
    } catch (...) {
        ZV_LOG('e', 0, "create instance failed. searchData[%p] removedData[%p]",
               static_cast<const void*>(bytes), static_cast<const void*>(nullptr));
        return std::nullopt;
    }
    const unsigned char* start = data->data();
    const unsigned char* const end = start + data->size();
    // A `length` of 0 skips the loop and returns a plain copy; an empty pattern would match at
    // `start` again and again without moving on.
    while (length > 0 && start < end) {
        const void* found = memmem(start, static_cast<size_t>(end - start), bytes, length);
        if (found == nullptr) break;
        const auto* occurrence = static_cast<const unsigned char*>(found);
        removed.insert(removed.end(), start, occurrence);
        // The search goes on behind the match in the source, not in the result. Removing "ab" from
        // "aabb" keeps "a", skips "ab" and keeps "b", so the returned "ab" is not searched again.
        start = occurrence + length;
    }
    // Adds what follows the last match, or the whole input when nothing matched.
    removed.insert(removed.end(), start, end);
    return removed;
}
