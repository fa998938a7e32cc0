// Where log records and the settings file are: the default log directory,
// log file names, the host application's name and resources directory.
#ifndef ZORVIK_COMLOG_LOG_PATHS_H
#define ZORVIK_COMLOG_LOG_PATHS_H

#include <cstddef>
#include <string>

namespace comlog {

// The default log directory as one log call needs it: looked up and created
// at most once however many names are resolved into it.
class DefaultLogDirectory {
public:
    // kEveryTime looks at the directory at every call of exists(); kOnce only
    // until this process has seen it in place, which spares the log call a
    // file status (the plug-in makes a log file's directory again should it
    // go away later).
    enum class Check { kEveryTime, kOnce };
    explicit DefaultLogDirectory(Check check = Check::kEveryTime) : check_(check) {}

    // The directory, or null when there is none (getDefaultOutputPath).
    const char* path();
    // Whether the directory exists, creating it when missing (createDirectory).
    bool exists();

private:
    enum class State { kUnknown, kYes, kNo };
    Check check_;
    State found_ = State::kUnknown;
    State created_ = State::kUnknown;
    char path_[1024];  // written whole by getDefaultOutputPath before it is read
};

// get_fullpath with the directory lookups of the current call.
bool resolveLogFile(DefaultLogDirectory& directory, char* out, size_t outSize,
                    const char* nameOrPath);

// The running executable and the settings file beside it, worked out once:
// they stay the same for the life of the process. Null until the executable's
// path can be had; settingsFile is empty when it cannot be built or is not
// valid UTF-8.
struct HostPaths {
    std::string executable;
    std::string settingsFile;
};
const HostPaths* hostPaths();

// getModuleFileName and createFilePathFromModulePath for a known executable
// path, their pointer and size arguments already checked.
bool hostNameOf(const std::string& executable, char* out, size_t outSize, bool stripExtension);
bool resourceFilePathOf(const std::string& executable, const char* name, char* out, size_t outSize);

}  // namespace comlog

#endif
