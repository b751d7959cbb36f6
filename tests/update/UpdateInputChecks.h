#pragma once

// What must hold for any bytes offered as the release feed or as the
// downloaded disk image, shared by the fuzz targets and the mutation test.
// Each check returns "" or what went wrong.
#include "system/RemoveTree.h"
#include "update/Feed.h"
#include "update/ImageExtraction.h"
#include "update/UpdateRecords.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace UpdateInputChecks {

// An origin is only ever https, or http on this machine, and allows only
// addresses of its own.
inline std::string originFault(std::string_view address) {
    const auto origin = Origin::of(address);
    if (!origin) return "";
    const bool local = origin->host == "localhost" || origin->host == "127.0.0.1";
    if (origin->scheme != "https" && !(origin->scheme == "http" && local)) return "an origin outside the allowed ones";
    if (!origin->allows(address)) return "an address outside its own origin";
    return "";
}

// Decoding refuses with the updater's own sentence, or gives a release that
// downloads only from the feed's origin.
inline std::string feedFault(std::string_view text) {
    if (std::string fault = originFault(text); !fault.empty()) return fault;
    static const Origin feedOrigin = *Origin::of("https://updates.example.org/bridge/latest.json");
    try {
        const UpdateRelease release = Feed::decode(text).release(feedOrigin);
        if (!feedOrigin.allows(release.url)) return "a release downloading from another origin";
    } catch (const UpdateError&) {
        // refused with a sentence for the user: fine
    } catch (const std::exception& error) {
        return std::string("unexpected exception: ") + error.what();
    }
    return "";
}

// An extraction into work/"Ostrel Bridge.app" either refuses, or writes only
// inside that folder, with no set-id or sticky bit and no write permission for
// group or others; the tree can then be removed. Leaves work empty. Counts
// the extractions that succeeded in *extracted when given.
inline std::string archiveFault(std::span<const std::uint8_t> bytes, const std::filesystem::path& work,
                                int* extracted = nullptr) {
    namespace fs = std::filesystem;
    const fs::path destination = work / "Ostrel Bridge.app";
    std::string fault;
    try {
        ImageExtraction::extractApp(bytes, destination);
        if (extracted) ++*extracted;
        std::error_code error;
        for (fs::recursive_directory_iterator it(destination, error), end; !error && it != end; it.increment(error)) {
            struct stat status {};
            if (::lstat(it->path().c_str(), &status) != 0) {
                fault = "unreadable entry " + it->path().string();
                break;
            }
            if (S_ISLNK(status.st_mode)) continue;
            if ((status.st_mode & (S_ISUID | S_ISGID | S_ISVTX)) != 0) fault = "a set-id bit on " + it->path().string();
            if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) fault = "group or other write on " + it->path().string();
        }
    } catch (const UpdateError&) {
        // refused: fine
    } catch (const std::system_error&) {
        // the file system said no (a name too long for it, say): fine
    } catch (const std::exception& error) {
        fault = std::string("unexpected exception: ") + error.what();
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
        if (entry.path() != destination && fault.empty())
            fault = "written beside the destination: " + entry.path().string();
    }
    if (const std::error_code error = System::removeTree(destination); error && fault.empty())
        fault = "cannot remove: " + error.message();
    return fault;
}

}  // namespace UpdateInputChecks
