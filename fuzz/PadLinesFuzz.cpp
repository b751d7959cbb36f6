// Any bytes a Pad may send, cut into chunks as a socket delivers them: the
// line reader keeps nothing over its limit, and every line that decodes as a
// message survives a round trip (see PadLinesCheck.h). Anything else aborts.
#include "sync/PadLinesCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the chunk sizes and the line limit.
    const std::size_t chunks[] = {1u + (data[0] & 7u), 1u + (data[0] >> 3)};
    const std::int64_t limit = (data[0] & 1) ? 4096 : 64;
    const std::string fault = PadLinesCheck::streamFault({data + 1, size - 1}, chunks, limit);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
