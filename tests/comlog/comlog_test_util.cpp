/*
 * Supports tests with temporary directories, whole-file reads and writes, and child programs that
 * are run to their end. A TempDir hands its path to removeTree when it is destroyed, so whatever a
 * test put below it goes too. Failures show in different ways: creating a directory, writing and
 * copying throw, reading a missing file gives empty content, cleanup ignores errors, and
 * runProgram returns -1.
 */
#include "comlog_test_util.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace comlog_test {

TempDir::TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ =
        std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/zorvik-comlog-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and path_ can be
    // taken only afterwards.
    if (mkdtemp(&templ[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() { removeTree(path_); }

void removeTree(const std::string& path) {
    // lstat does not follow a symbolic link, so a link is unlinked itself and the tree it points
    // to stays untouched.
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        chmod(path.c_str(), 0700);  // a test may have made it unwritable
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") removeTree(path + "/" + name);
            }
            closedir(dir);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

void copyFile(const std::string& from, const std::string& to) {
    struct stat info;
    if (stat(from.c_str(), &info) != 0) throw std::runtime_error("missing " + from);
    // A new inode: a process that has the old file mapped keeps it intact.
    const std::string partial = to + ".partial";
    // The partial file lies in the target's directory, so rename stays within one file system and
    // replaces the target in one step.
    writeFile(partial, readFile(from));
    chmod(partial.c_str(), info.st_mode & 07777);
    if (rename(partial.c_str(), to.c_str()) != 0) throw std::runtime_error("cannot copy " + to);
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int runProgram(const std::string& program, const std::vector<std::string>& arguments,
               const EnvChanges& changes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Inherited entries named in changes are dropped first, so a changed variable cannot
        // appear twice in the child's environment.
        if (changes.count(text.substr(0, text.find('='))) == 0) environment.push_back(text);
    }
    for (const auto& change : changes) {
        if (change.second != nullptr) environment.push_back(change.first + "=" + change.second);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // These pointers refer into the strings of environment, so they are taken only once that
    // vector has stopped growing.
    for (std::string& entry : environment) envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace comlog_test
