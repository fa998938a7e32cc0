// Base library: named locks, module-relative paths, text and file utilities,
// strict number parsing.
#ifndef ZORVIK_PLINTH_HPP
#define ZORVIK_PLINTH_HPP

#include <cstddef>
#include <string>
#include <vector>

#include "zorvik/export.h"

namespace plinth {

// Lock names and paths. Each returns out, or null when the result does not fit.
ZORVIK_EXPORT char* create_standard_mutex_name(const char* name, char* out, size_t outSize);
ZORVIK_EXPORT char* createMutexName(const char* directory, const char* name, char* out,
                                    size_t outSize);
ZORVIK_EXPORT char* getTemporaryDirectoryPath(char* out, size_t outSize);
ZORVIK_EXPORT char* getBundleId(char* out, size_t outSize);
// path must point to 1024 writable bytes.
ZORVIK_EXPORT bool PathAppend(char* path, const char* more);

// Named locks between threads and processes: 0 held, 1 timed out, 2 not set up, 3 bad parameter.
ZORVIK_EXPORT int multi_thread_lock(const char* lockPath, void** handle, unsigned int timeoutMs);
ZORVIK_EXPORT bool multi_thread_unlock(void* const& handle);
ZORVIK_EXPORT int multi_process_lock(const char* lockPath, void** handle, unsigned int timeoutMs);
ZORVIK_EXPORT bool multi_process_unlock(void* const& handle);
ZORVIK_EXPORT void* create_multi_thread_mutex(const char* name);
ZORVIK_EXPORT int delete_multi_thread_mutex(void*& mutex);

// A file beside this module (libzorvik.so); outSize must be at least 1024.
ZORVIK_EXPORT bool createFilePathFromModulePath(const char* name, char* out, size_t outSize);
ZORVIK_EXPORT bool getLibPath(const char* name, char* out, size_t outSize);

// Text and file utilities.
ZORVIK_EXPORT char* trim(char* text);
ZORVIK_EXPORT int widecharcpy(char* dest, size_t destSize, const char* src);
ZORVIK_EXPORT bool generateGUID(char* out, size_t outSize);
ZORVIK_EXPORT const char* findStringIgnoreCase(const char* haystack, const char* needle);
ZORVIK_EXPORT char* getOstraLocalTimeString(char* out, size_t outSize);
ZORVIK_EXPORT size_t getFileSize(const char* path);
ZORVIK_EXPORT bool pathExists(const char* path);
ZORVIK_EXPORT bool directoryExists(const char* path);
ZORVIK_EXPORT bool extractDirectory(char* path);

// Strict number parsing: the whole text, surrounding whitespace aside, must be the number.
ZORVIK_EXPORT bool string10_to_uint32(const char* text, unsigned int* out);
ZORVIK_EXPORT bool string10_to_int32(const char* text, int* out);
ZORVIK_EXPORT bool string10_to_uint64(const char* text, unsigned long long* out);
ZORVIK_EXPORT bool string10_to_int64(const char* text, long long* out);
ZORVIK_EXPORT bool string16_to_uint32(const char* text, unsigned int* out);
ZORVIK_EXPORT bool string16_to_int32(const char* text, int* out);
ZORVIK_EXPORT bool string16_to_uint64(const char* text, unsigned long long* out);
ZORVIK_EXPORT bool string16_to_int64(const char* text, long long* out);

// n separators give n + 1 pieces, empty ones included; pieces is appended to.
ZORVIK_EXPORT void split(const std::string& text, const char& separator,
                         std::vector<std::string>& pieces);

}  // namespace plinth

// A new copy of text without surrounding whitespace (free it with free), or
// null when text is null or needs no trimming.
ZORVIK_EXPORT char* trim(const char* text);
ZORVIK_EXPORT bool string_to_any32(const char* text, int base, unsigned int* unsignedOut,
                                   int* signedOut);
ZORVIK_EXPORT bool string_to_any64(const char* text, int base, unsigned long long* unsignedOut,
                                   long long* signedOut);
ZORVIK_EXPORT bool PathRemoveFileSpec(char* path);

#endif
