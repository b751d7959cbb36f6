#include "system/FreeMemory.h"

#include <cstdlib>  // defines __GLIBC__ with the C library's features

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace System {

void giveBackFreedMemoryPromptly() {
#if defined(__GLIBC__)
    // glibc's own starting value; setting it stops the raising.
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

void giveBackFreeMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace System
