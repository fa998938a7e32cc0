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

#endif
