// Arrays of element handles filled by the handle API's node-list functions.
#ifndef ZV_TRAVERSER_HANDLE_ARRAY_H
#define ZV_TRAVERSER_HANDLE_ARRAY_H

// A zero-filled array for count handles, or null when memory runs short.
void** newHandleArray(unsigned long count);

// After a failed fill: releases the handles it stored, the first `stored`
// entries that are set, never more than the capacity. A fill that was refused
// as too small stored nothing, whatever count it reports.
void releaseStoredHandles(void** handles, unsigned long stored, unsigned long capacity);

#endif
