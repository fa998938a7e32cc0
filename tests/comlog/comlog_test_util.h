// Helpers of the log facility's tests: private directories, files, and
// child processes with their own environment.
#ifndef ZORVIK_TEST_COMLOG_UTIL_H
#define ZORVIK_TEST_COMLOG_UTIL_H

#include <map>
#include <string>
#include <vector>

namespace comlog_test {

// A mkdtemp-made directory, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void removeTree(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);  // empty when missing
bool exists(const std::string& path);
// Copies the file with its permission bits (an executable stays executable).
void copyFile(const std::string& from, const std::string& to);
std::vector<std::string> readLines(const std::string& path);

// Environment changes for a child: a value sets the variable, null unsets it.
using EnvChanges = std::map<std::string, const char*>;

// Runs program with arguments in an environment derived from ours; the exit
// status, or -1 when it did not exit normally.
int runProgram(const std::string& program, const std::vector<std::string>& arguments,
               const EnvChanges& changes);

}  // namespace comlog_test

#endif
