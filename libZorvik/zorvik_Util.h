// Zorvik_Util: the text conversions every adapter class uses, between
// NUL-terminated UTF-8 texts, engine strings and byte objects, with the
// library's buffer-size protocol. Class-level operations only, no state.
#ifndef ZORVIK_LIBZORVIK_UTIL_H
#define ZORVIK_LIBZORVIK_UTIL_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Zorvik_Util {
public:
    using Bytes = std::vector<unsigned char>;

    Zorvik_Util() = delete;

    // The text as an engine string; none for a null pointer or bytes that are
    // not UTF-8 (without a log).
    static std::optional<std::string> cstrtostring(const char* text) noexcept;
    // The UTF-8 bytes of the text, without its NUL.
    static std::optional<Bytes> cstrtodata(const char* text) noexcept;

    // Both write the text and a NUL into `out` when it holds length + 1 bytes
    // and return the length without the NUL; a null `out` asks for the length
    // only. On failure they return 0 and set `*error` (1 failed, 3 buffer too
    // small), which is written on failure only.
    static unsigned long stringtocstr(const std::string* string, char* out, unsigned long bufSize,
                                      unsigned int* error) noexcept;
    static unsigned long stringtocstr(std::string_view text, char* out, unsigned long bufSize,
                                      unsigned int* error) noexcept;
    static unsigned long datatocstr(const Bytes* data, unsigned char* out, unsigned long bufSize,
                                    unsigned int* error) noexcept;
    // The same on `size` bytes at `data` (not null), so that serialized text
    // needs no copy into a byte object first.
    static unsigned long datatocstr(const unsigned char* data, size_t size, unsigned char* out,
                                    unsigned long bufSize, unsigned int* error) noexcept;

    // The data without any occurrence of the `length` bytes at `bytes`.
    static std::optional<Bytes> removeBytesInData(const Bytes* data, const unsigned char* bytes,
                                                  unsigned long length) noexcept;
};

#endif
