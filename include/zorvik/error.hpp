// Failures of the C++ interface (zorvik/document.hpp): the library's codes
// as std::error_code values of their own category, and the exception thrown
// by the operations that take no std::error_code&.
#ifndef ZORVIK_ERROR_HPP
#define ZORVIK_ERROR_HPP

#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "zorvik/zorvik.h"

namespace zorvik {

/// The library's error codes, as the handle API reports them.
enum class errc {
    failed = ZORVIK_FAILED,                      ///< the operation failed (also: no such node)
    bad_parameter = ZORVIK_BAD_PARAMETER,        ///< an argument the library or interface refuses
    buffer_too_small = ZORVIK_BUFFER_TOO_SMALL,  ///< retried inside, never reported
    nothing_selected = ZORVIK_NO_MATCH,          ///< an XPath expression selected nothing
    root_never_closes = ZORVIK_ROOT_NOT_CLOSED,  ///< the root of a container never closes
};

/// @cond internal
namespace detail {

// The category of the library's codes.
class ErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "zorvik"; }
    std::string message(int code) const override {
        switch (static_cast<errc>(code)) {
        case errc::failed: return "failure";
        case errc::bad_parameter: return "bad parameter";
        case errc::buffer_too_small: return "buffer too small";
        case errc::nothing_selected: return "nothing selected";
        case errc::root_never_closes: return "the root element never closes";
        }
        return "zorvik error " + std::to_string(code);
    }
};

}  // namespace detail
/// @endcond

/// The category of the library's codes; its name() is "zorvik".
/// @return the category
inline const std::error_category& category() noexcept {
    static const detail::ErrorCategory instance;
    return instance;
}

/// An error_code of category() for a library code.
/// @param code the library's code
/// @return the error code
inline std::error_code make_error_code(errc code) noexcept {
    return {static_cast<int>(code), category()};
}

/// Thrown by every operation of the C++ interface that takes no
/// std::error_code&. code() holds the library's code in category(); what()
/// names the handle function that failed, what it was given, and the code.
///
/// The text of the library's own log record for the failure is not part of
/// it: records go to the logger plug-in only, and the module exports no way
/// to read the last one back.
class error : public std::system_error {
public:
    /// An exception for a failed call.
    /// @param code the library's code, in category()
    /// @param what the failed call, as "GetAttributes" or "SelectNodes(//item[)"
    error(std::error_code code, const std::string& what) : std::system_error(code, what) {}
};

/// @cond internal
namespace detail {

// Reports a non-zero library code: into *ec when given, else as a throw.
// True when the caller must stop (the code was not 0).
inline bool failed(std::error_code* ec, unsigned int code, const char* function,
                   std::string_view argument = {}) {
    if (code == 0) return false;
    const std::error_code value(static_cast<int>(code), category());
    if (ec != nullptr) {
        *ec = value;
        return true;
    }
    std::string what = function;
    if (!argument.empty()) {
        what += '(';
        what.append(argument.data(), argument.size());
        what += ')';
    }
    throw error(value, what);
}

}  // namespace detail
/// @endcond
}  // namespace zorvik

namespace std {
template <>
struct is_error_code_enum<zorvik::errc> : true_type {};
}  // namespace std

#endif
