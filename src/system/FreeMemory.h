#pragma once

namespace System {

// For a process that now and then allocates hundreds of megabytes for a
// moment. glibc keeps memory a thread freed for reuse, in one arena per
// thread; these two have it given back to the system. Neither does anything
// where the C library has no such calls.

// From now on, memory freed at the top of a heap goes back at once. By
// default glibc raises that bound each time a large block is freed, up to
// 64 MiB kept per arena, and malloc_trim leaves it alone in every arena but
// the main thread's. Process-wide.
void giveBackFreedMemoryPromptly();

// Hands back now the free memory that the allocator holds within its heaps.
void giveBackFreeMemory();

}  // namespace System
