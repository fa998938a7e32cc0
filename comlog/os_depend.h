// The log facility's contact with the operating system: the running
// executable, the user's directories, the file system and loading the plug-in.
#ifndef ZORVIK_COMLOG_OS_DEPEND_H
#define ZORVIK_COMLOG_OS_DEPEND_H

#include <string>

namespace comlog {
namespace os {

// The absolute path of the running executable (the host application).
bool executablePath(std::string& path);

// The user's application support directory: $XDG_DATA_HOME when set and
// absolute, else $HOME/.local/share.
bool applicationSupportDirectory(std::string& path);

// The home directory of user, or of the current user when user is empty.
bool homeDirectory(const std::string& user, std::string& path);

enum class PathKind { kMissing, kDirectory, kOther };
PathKind pathKind(const char* path);

// mkdir -p: creates path and its missing ancestors, mode 0777 less the umask.
bool createDirectories(const std::string& path);

// The whole content of a file; false when it cannot be read.
bool readFile(const char* path, std::string& content);

// The plug-in: dlopen with RTLD_NOW | RTLD_LOCAL, then dlsym.
void* loadPlugin(const char* path);
void* findEntry(void* plugin, const char* name);

}  // namespace os
}  // namespace comlog

#endif
