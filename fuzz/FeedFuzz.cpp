// Any bytes as the release feed and as an address: decoding either refuses
// with the updater's own sentence or gives a feed whose release, when it is
// valid, downloads only from the feed's origin; an origin is only ever https,
// or http on this machine (see update/UpdateInputChecks.h). Anything else
// aborts.
#include "update/UpdateInputChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = UpdateInputChecks::feedFault({reinterpret_cast<const char*>(data), size});
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
