#include "platform/core/HeapTuning.h"

#include <malloc.h>

namespace quillane {

void keepHeapBetweenNotes()
{
    // A fifty-page note peaks at about 45 MB; up to 64 MB of free heap is kept rather than trimmed,
    // and buffers below 16 MB (fonts, page streams, the whole file) come from the heap rather
    // than from mappings of their own. Setting either also stops glibc adjusting them on its own.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
}

void returnFreeHeap()
{
    malloc_trim(0);
}

} // namespace quillane
