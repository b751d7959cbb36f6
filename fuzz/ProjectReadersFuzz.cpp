// Any bytes given to the project readers (autoloop, venue, static looks,
// look bank names, palette and per-control settings files): each either
// fails with a ReadError or gives a result of the promised shape, and the
// position search agrees with its rule (see ReaderChecks.h). Anything else
// aborts. Each input runs on one of the vector paths this processor has,
// picked by its size, so that every path is fuzzed.
#include "sync/ReaderChecks.h"

#include <hwy/targets.h>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::int64_t> paths = hwy::SupportedAndGeneratedTargets();
    hwy::SetSupportedTargetsForTest(paths[size % paths.size()]);
    const ReaderChecks::Bytes bytes(data, data + size);
    // The step-by-step position rule is quadratic: compare it on small inputs only.
    const bool compareSearch = size <= 4096;
    for (const std::string& fault : {ReaderChecks::autoloopFault(bytes), ReaderChecks::venueFault(bytes, compareSearch),
                                     ReaderChecks::paletteFault(bytes), ReaderChecks::settingsFault(bytes)}) {
        if (!fault.empty()) {
            std::fprintf(stderr, "%s\n", fault.c_str());
            std::abort();
        }
    }
    return 0;
}
