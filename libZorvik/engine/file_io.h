// Files for the engine's documents: whole reads, and writes that replace the
// target atomically (temporary file beside it, fsync, rename).
#ifndef ZORVIK_ENGINE_FILE_IO_H
#define ZORVIK_ENGINE_FILE_IO_H

#include <cstddef>
#include <string>

namespace zorvik {
namespace engine {

bool readWholeFile(const char* path, std::string& contents) noexcept;

// A reader sees the old file or the new one, never a part; after a failure
// the old file is as it was and no temporary file is left. A new file gets
// the mode 0666 less the umask, a replaced one keeps its mode.
bool writeFileAtomically(const char* path, const char* data, size_t size) noexcept;

}  // namespace engine
}  // namespace zorvik

#endif
