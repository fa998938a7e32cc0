// Whole files in and out; "-" names standard input or standard output.
#ifndef ZORVIK_TOOL_BYTE_IO_H
#define ZORVIK_TOOL_BYTE_IO_H

#include <cstddef>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// How a file name appears in messages: "-" reads as <stdin> or <stdout>.
std::string inputName(const std::string& name);
std::string outputName(const std::string& name);

// False with what went wrong in error ("cannot read: ...").
bool readInput(const std::string& name, Bytes& bytes, std::string& error);
// A regular file is replaced atomically (a temporary file beside it, then a
// rename), keeping its permissions; a symbolic link is followed; a device
// or pipe is written in place.
bool writeOutput(const std::string& name, const unsigned char* data, size_t size,
                 std::string& error);

// False with what went wrong in error when the file cannot be read (it is
// missing, unreadable or a directory).
bool checkReadable(const std::string& name, std::string& error);

// A private file in $TMPDIR (else /tmp) holding given bytes, removed with
// the object.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool create(const Bytes& bytes, std::string& error);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

#endif
