// Any bytes given to the mappings-file and settings-file parsers: they either
// fail with a FormatError or give a file that round-trips, and a mappings file
// read record by record agrees with its whole parse (see RoundTripCheck.h).
// Anything else aborts.
#include "mappings/MappingFile.h"
#include "mappings/RoundTripCheck.h"
#include "mappings/SettingsFile.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const std::string& fault :
         {roundTripFault<MappingFile>(bytes), roundTripFault<SettingsFile>(bytes), recordsFault(bytes)}) {
        if (!fault.empty()) {
            std::fprintf(stderr, "%s\n", fault.c_str());
            std::abort();
        }
    }
    return 0;
}
