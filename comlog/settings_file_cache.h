// The settings file as last parsed, kept while the file stays the same: a
// log call then costs one file status instead of a read and a parse.
#ifndef ZORVIK_COMLOG_SETTINGS_FILE_CACHE_H
#define ZORVIK_COMLOG_SETTINGS_FILE_CACHE_H

#include <memory>

#include "comlog/plist_object.h"

namespace comlog {

enum class SettingsFile { kMissing, kUnusable, kParsed };

// The property list at path: kParsed with its root, kMissing when nothing
// stands there, kUnusable when it is no regular file, cannot be read, is
// larger than a property list may be or is malformed. A file whose device,
// inode, size, modification and change times are those of the last parse is
// not read again.
SettingsFile parsedSettingsFile(const char* path, std::shared_ptr<const PlistObject>& root);

}  // namespace comlog

#endif
