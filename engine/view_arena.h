// Memory for a tree that is built in one go and dropped in one go: blocks
// handed out one after another from large chunks, never freed one by one.
// A reset hands the same chunks out again, so a tree built again of about
// the same size costs no allocation.
#ifndef ZORVIK_ENGINE_VIEW_ARENA_H
#define ZORVIK_ENGINE_VIEW_ARENA_H

#include <cstddef>
#include <memory>
#include <vector>

namespace zorvik {
namespace engine {

class ViewArena {
public:
    ViewArena() = default;
    ViewArena(const ViewArena&) = delete;
    ViewArena& operator=(const ViewArena&) = delete;

    // `size` zeroed bytes aligned for pointers and libxml2's structures;
    // throws std::bad_alloc.
    void* zeroed(size_t size);
    // A copy of `length` bytes with a NUL after them; throws std::bad_alloc.
    char* copy(const char* text, size_t length);
    // Every block handed out so far is given up; the chunks stay for reuse.
    void reset() noexcept;
    // Frees the chunks nothing was taken from since the last reset, so that a
    // tree that shrank does not keep the memory of its largest build.
    void trim() noexcept;

private:
    void* take(size_t size, size_t alignment);

    struct Chunk {
        std::unique_ptr<unsigned char[]> bytes;
        size_t size;
    };
    std::vector<Chunk> chunks_;
    size_t current_ = 0;  // the chunk blocks come from
    size_t used_ = 0;     // bytes of it handed out
};

}  // namespace engine
}  // namespace zorvik

#endif
