// Handle arrays start zeroed, so that a failed fill never has us release
// entries it did not write.
#include "zorvik/traverser/handle_array.h"

#include <cstdlib>

#include "zorvik/zorvik.h"

void** newHandleArray(unsigned long count) {
    return static_cast<void**>(std::calloc(count, sizeof(void*)));
}

void releaseStoredHandles(void** handles, unsigned long stored, unsigned long capacity) {
    if (handles == nullptr) return;
    const unsigned long end = stored < capacity ? stored : capacity;
    for (unsigned long i = 0; i < end; ++i) {
        if (handles[i] != nullptr) DeleteNode(handles[i]);
        handles[i] = nullptr;
    }
}
