#pragma once

namespace quillane {

// Keeps the memory of one note for the next. By default glibc hands freed memory back to the
// kernel as soon as a document is done (hundreds of brk calls per note) and maps every large
// buffer afresh, so each save pays again for pages it had a moment ago. Call once at start, before
// any thread is made; the benchmarks call it too, so they measure what the application does.
void keepHeapBetweenNotes();

// Hands the heap that is free now back to the kernel, in every arena: what was kept for the next
// note is not worth keeping while the application idles, after a burst of work that won't come back
// soon (the warm-up after start).
void returnFreeHeap();

} // namespace quillane
