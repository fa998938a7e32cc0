// A fresh directory for one test, removed with everything in it afterwards,
// and a scoped setting of an environment variable.
#ifndef ZORVIK_TESTS_SUPPORT_SCRATCH_DIR_H
#define ZORVIK_TESTS_SUPPORT_SCRATCH_DIR_H

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/zorvik-test-XXXXXX";
        // mkdtemp overwrites the pattern in place, so it gets a writable, zero-terminated copy.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // On failure path_ stays empty, and the destructor then removes nothing.
        if (mkdtemp(buffer.data())) path_ = buffer.data();
    }
    ~ScratchDir() {
        // The overload with an error code reports a failed removal without throwing, which a
        // destructor must not do.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Restores the earlier state on destruction, so scopes on the same variable must end in reverse
// order.
class ScopedEnv {
public:
    // value null unsets the variable for the scope.
    ScopedEnv(const std::string& name, const char* value) : name_(name) {
        // Copied at once, since the setenv below may invalidate the pointer. old_ stays without a
        // value when the variable was not set, which differs from being set but empty.
        if (const char* old = getenv(name_.c_str())) old_ = old;
        if (value) {
            setenv(name_.c_str(), value, 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

#endif
