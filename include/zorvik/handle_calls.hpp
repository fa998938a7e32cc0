// The handle API's two calling protocols, done once for the C++ interface:
// texts (ask for the length, then fill a buffer of length + 1) and node lists
// (ask for the number, then fill an array of handles). Not for direct use.
#ifndef ZORVIK_HANDLE_CALLS_HPP
#define ZORVIK_HANDLE_CALLS_HPP

#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "zorvik/error.hpp"
#include "zorvik/zorvik.hpp"

namespace zorvik {
namespace detail {

inline void clear(std::error_code* ec) noexcept {
    if (ec != nullptr) ec->clear();
}

// The handle functions take NUL-terminated texts.
inline std::string terminated(std::string_view text) { return std::string(text); }

// A text with a NUL inside would reach the library cut short and the call
// would succeed on less than it was given (XML has no NUL character): such
// texts are refused as a bad parameter before any call. True when refused.
inline bool refusedNul(std::error_code* ec, const char* function,
                       std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) {
        if (text.find('\0') != std::string_view::npos) {
            failed(ec, static_cast<unsigned int>(errc::bad_parameter), function);
            return true;
        }
    }
    return false;
}

using TextGetter = unsigned long (*)(const void*, char*, unsigned long, unsigned int*);

// A text in one call: the length, then the text into a string of that
// length (its terminator takes the NUL). Empty after a failure.
inline std::string readText(TextGetter get, const void* handle, std::error_code* ec,
                            const char* function) {
    clear(ec);
    for (;;) {
        unsigned int code = 0;
        const unsigned long length = get(handle, nullptr, 0, &code);
        if (failed(ec, code, function)) return {};
        std::string text(length, '\0');
        const unsigned long written = get(handle, &text[0], length + 1, &code);
        // Only a text that grew in between gives 3; ask again.
        if (code == static_cast<unsigned int>(errc::buffer_too_small)) continue;
        if (failed(ec, code, function)) return {};
        if (written < length) text.resize(written);
        return text;
    }
}

// A list of new handles, each adopted by a T: `call(array, capacity,
// &stored, &code)` returns the number of nodes, and with a null array only
// counts them. XPath's "nothing selected" is an empty list, not a failure.
template <class T, class Call>
std::vector<T> readList(Call call, std::error_code* ec, const char* function,
                        std::string_view argument = {}) {
    clear(ec);
    std::vector<T> nodes;
    for (;;) {
        unsigned long stored = 0;
        unsigned int code = 0;
        const unsigned long count = call(nullptr, 0UL, &stored, &code);
        if (code == static_cast<unsigned int>(errc::nothing_selected)) return nodes;
        if (failed(ec, code, function, argument) || count == 0) return nodes;
        std::vector<void*> handles(count, nullptr);
        // Reserved first, so that adopting the handles below cannot throw.
        nodes.reserve(count);
        call(handles.data(), count, &stored, &code);
        // An array too small holds nothing; the list grew in between.
        if (code == static_cast<unsigned int>(errc::buffer_too_small)) continue;
        for (unsigned long i = 0; i < stored && i < count; ++i) nodes.emplace_back(handles[i]);
        // After a failure the handles stored so far are freed with `nodes`.
        if (failed(ec, code, function, argument)) return {};
        return nodes;
    }
}

}  // namespace detail
}  // namespace zorvik

#endif
