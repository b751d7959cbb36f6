// Any bytes as the downloaded disk image: extraction either refuses it, or
// writes only inside its destination, with no set-id bit and no write
// permission for group or others. Anything else (another exception, a file
// beside the destination, a crash) aborts.
#include "system/RemoveTree.h"
#include "update/ImageExtraction.h"
#include "update/UpdateRecords.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

const fs::path& workFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "ostrel-archive-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) fault("no work folder");
        return fs::path(pattern);
    }();
    return folder;
}

void checkTree(const fs::path& destination) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(destination, error), end; !error && it != end; it.increment(error)) {
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) != 0) fault("unreadable entry " + it->path().string());
        if (S_ISLNK(status.st_mode)) continue;
        if ((status.st_mode & (S_ISUID | S_ISGID | S_ISVTX)) != 0) fault("a set-id bit on " + it->path().string());
        if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) fault("group or other write on " + it->path().string());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& work = workFolder();
    const fs::path destination = work / "Ostrel Bridge.app";
    try {
        ImageExtraction::extractApp({data, size}, destination);
        checkTree(destination);
    } catch (const UpdateError&) {
        // refused: fine
    } catch (const std::system_error&) {
        // the file system said no (a name too long for it, say): fine
    } catch (const std::exception& error) {
        fault(std::string("unexpected exception: ") + error.what());
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
        if (entry.path() != destination) fault("written beside the destination: " + entry.path().string());
    }
    if (const std::error_code error = System::removeTree(destination)) fault("cannot remove: " + error.message());
    return 0;
}
