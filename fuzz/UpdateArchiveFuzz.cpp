// Any bytes as the downloaded disk image: extraction either refuses it, or
// writes only inside its destination, with no set-id bit and no write
// permission for group or others (see update/UpdateInputChecks.h). Anything
// else (another exception, a file beside the destination, a crash) aborts.
#include "update/UpdateInputChecks.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

const std::filesystem::path& workFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-archive-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) fault("no work folder");
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const std::string what = UpdateInputChecks::archiveFault({data, size}, workFolder()); !what.empty())
        fault(what);
    return 0;
}
