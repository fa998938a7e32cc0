// Helpers the document functions share with the container split.
#ifndef ZORVIK_CONTAINER_H
#define ZORVIK_CONTAINER_H

namespace zorvik {

// A new NUL-terminated copy of size bytes (free it with free), or null when
// it cannot be allocated.
char* copyAsText(const unsigned char* bytes, unsigned long size);

}  // namespace zorvik

#endif
