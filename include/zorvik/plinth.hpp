/// \file zorvik/plinth.hpp
/// \brief The base library: named locks, module-relative paths, text and file
/// utilities, strict number parsing. Every function takes the caller's
/// buffers and allocates nothing the caller must free, unless it says so.
#ifndef ZORVIK_PLINTH_HPP
#define ZORVIK_PLINTH_HPP

#include <cstddef>
#include <string>
#include <vector>

#include "zorvik/export.h"

/// The base library's functions.
namespace plinth {

/// The lock path of a lock name, in the user's temporary directory.
/// \param name the lock's name
/// \param out where the path goes
/// \param outSize out's size in bytes
/// \return out, or null when the path does not fit or cannot be made.
ZORVIK_EXPORT char* create_standard_mutex_name(const char* name, char* out, size_t outSize);
/// The lock path of a lock name in a directory of the caller's.
/// \param directory the directory
/// \param name the lock's name
/// \param out where the path goes
/// \param outSize out's size in bytes
/// \return out, or null when the path does not fit.
ZORVIK_EXPORT char* createMutexName(const char* directory, const char* name, char* out,
                                    size_t outSize);
/// The user's temporary directory.
/// \param out where the path goes
/// \param outSize out's size in bytes
/// \return out, or null when it does not fit.
ZORVIK_EXPORT char* getTemporaryDirectoryPath(char* out, size_t outSize);
/// The host application's identifier (its executable's name).
/// \param out where the identifier goes
/// \param outSize out's size in bytes
/// \return out, or null when it does not fit or cannot be found.
ZORVIK_EXPORT char* getBundleId(char* out, size_t outSize);
/// Appends a path component with one '/' between.
/// \param path the path, in 1024 writable bytes
/// \param more the component to append
/// \return true when path now holds path/more; false (path unchanged) when it would not fit.
ZORVIK_EXPORT bool PathAppend(char* path, const char* more);

/// Takes a named lock shared by the threads and processes of one user.
/// A lock whose holder died is broken.
/// \param lockPath the lock's path (from create_standard_mutex_name())
/// \param handle out: the lock's handle, to give to multi_thread_unlock()
/// \param timeoutMs how long to wait for a held lock, in milliseconds
/// \return 0 held, 1 timed out, 2 not set up, 3 bad parameter.
ZORVIK_EXPORT int multi_thread_lock(const char* lockPath, void** handle, unsigned int timeoutMs);
/// Gives a lock up and frees its handle.
/// \param handle the handle multi_thread_lock() gave
/// \return always true.
ZORVIK_EXPORT bool multi_thread_unlock(void* const& handle);
/// Does nothing; the handle stays untouched.
/// \param lockPath not used
/// \param handle not used
/// \param timeoutMs not used
/// \return always 0.
ZORVIK_EXPORT int multi_process_lock(const char* lockPath, void** handle, unsigned int timeoutMs);
/// Does nothing.
/// \param handle not used
/// \return always true.
ZORVIK_EXPORT bool multi_process_unlock(void* const& handle);
/// Does nothing.
/// \param name not used
/// \return always null.
ZORVIK_EXPORT void* create_multi_thread_mutex(const char* name);
/// Does nothing; the reference stays untouched.
/// \param mutex not used
/// \return always 0.
ZORVIK_EXPORT int delete_multi_thread_mutex(void*& mutex);

/// The path of a file beside this module (libzorvik.so).
/// \param name the file's name
/// \param out where the path goes
/// \param outSize out's size: 1024 at least
/// \return true when out holds the path.
ZORVIK_EXPORT bool createFilePathFromModulePath(const char* name, char* out, size_t outSize);
/// The same as createFilePathFromModulePath().
/// \param name the file's name
/// \param out where the path goes
/// \param outSize out's size: 1024 at least
/// \return true when out holds the path.
ZORVIK_EXPORT bool getLibPath(const char* name, char* out, size_t outSize);

/// Trims whitespace at both ends, in place.
/// \param text the text (may be null)
/// \return text.
ZORVIK_EXPORT char* trim(char* text);
/// Copies a text, cut to the destination's size, always NUL-terminated.
/// \param dest where the copy goes
/// \param destSize dest's size in bytes
/// \param src the text
/// \return 0 when src fitted whole, -1 when it was cut.
ZORVIK_EXPORT int widecharcpy(char* dest, size_t destSize, const char* src);
/// A new UUID as text.
/// \param out where the text goes
/// \param outSize out's size: 37 at least
/// \return true when out holds the text.
ZORVIK_EXPORT bool generateGUID(char* out, size_t outSize);
/// Finds a text in another, ignoring ASCII case.
/// \param haystack the text searched
/// \param needle the text looked for
/// \return where needle first occurs in haystack, or null.
ZORVIK_EXPORT const char* findStringIgnoreCase(const char* haystack, const char* needle);
/// The local time as the log records print it.
/// \param out where the text goes
/// \param outSize out's size in bytes
/// \return out.
ZORVIK_EXPORT char* getOstraLocalTimeString(char* out, size_t outSize);
/// A file's size.
/// \param path the file's path
/// \return its size in bytes; 0 for a null path or a file that cannot be examined.
ZORVIK_EXPORT size_t getFileSize(const char* path);
/// Whether something exists at a path.
/// \param path the path
/// \return true when it exists.
ZORVIK_EXPORT bool pathExists(const char* path);
/// Whether a path names a directory.
/// \param path the path
/// \return true for a directory.
ZORVIK_EXPORT bool directoryExists(const char* path);
/// Cuts a path to its directory part, in place.
/// \param path the path
/// \return false for a null or empty path; otherwise true.
ZORVIK_EXPORT bool extractDirectory(char* path);

/// Parses a decimal unsigned 32-bit number; the whole text, surrounding
/// whitespace aside, must be the number.
/// \param text the text
/// \param out out: the number, written only on success
/// \return true when a number was stored.
ZORVIK_EXPORT bool string10_to_uint32(const char* text, unsigned int* out);
/// As string10_to_uint32(), signed 32-bit.
/// \param text the text
/// \param out out: the number, written only on success
/// \return true when a number was stored.
ZORVIK_EXPORT bool string10_to_int32(const char* text, int* out);
/// As string10_to_uint32(), unsigned 64-bit.
/// \param text the text
/// \param out out: the number, written only on success
/// \return true when a number was stored.
ZORVIK_EXPORT bool string10_to_uint64(const char* text, unsigned long long* out);
/// As string10_to_uint32(), signed 64-bit.
/// \param text the text
/// \param out out: the number, written only on success
/// \return true when a number was stored.
ZORVIK_EXPORT bool string10_to_int64(const char* text, long long* out);
/// As string10_to_uint32(), hexadecimal.
/// \param text the text
/// \param out out: the number, written only on success
/// \return true when a number was stored.
ZORVIK_EXPORT bool string16_to_uint32(const char* text, unsigned int* out);
/// As string10_to_int32(), hexadecimal.
/// \param text the text
/// \param out out: the number, written only on success
/// \return true when a number was stored.
ZORVIK_EXPORT bool string16_to_int32(const char* text, int* out);
/// As string10_to_uint64(), hexadecimal.
/// \param text the text
/// \param out out: the number, written only on success
/// \return true when a number was stored.
ZORVIK_EXPORT bool string16_to_uint64(const char* text, unsigned long long* out);
/// As string10_to_int64(), hexadecimal.
/// \param text the text
/// \param out out: the number, written only on success
/// \return true when a number was stored.
ZORVIK_EXPORT bool string16_to_int64(const char* text, long long* out);

/// Cuts a text at every separator: n separators give n + 1 pieces, empty ones included.
/// \param text the text
/// \param separator the separator
/// \param pieces the pieces are appended to it
ZORVIK_EXPORT void split(const std::string& text, const char& separator,
                         std::vector<std::string>& pieces);

}  // namespace plinth

/// A new copy of a text without surrounding whitespace.
/// \param text the text
/// \return the copy, which the caller frees with free(); null when text is
///         null or needs no trimming.
ZORVIK_EXPORT char* trim(const char* text);
/// Parses a 32-bit number strictly: the whole text, surrounding whitespace
/// aside, must be the number.
/// \param text the text
/// \param base 10 or 16
/// \param unsignedOut out: the number as unsigned, or null to parse a signed one
/// \param signedOut out: the number as signed, used when unsignedOut is null
/// \return true when a value was stored.
ZORVIK_EXPORT bool string_to_any32(const char* text, int base, unsigned int* unsignedOut,
                                   int* signedOut);
/// As string_to_any32(), 64-bit.
/// \param text the text
/// \param base 10 or 16
/// \param unsignedOut out: the number as unsigned, or null to parse a signed one
/// \param signedOut out: the number as signed, used when unsignedOut is null
/// \return true when a value was stored.
ZORVIK_EXPORT bool string_to_any64(const char* text, int base, unsigned long long* unsignedOut,
                                   long long* signedOut);
/// Removes a path's last component, in place.
/// \param path the path
/// \return true when the path became shorter.
ZORVIK_EXPORT bool PathRemoveFileSpec(char* path);

#endif
