#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

// The disk image is a tar archive (uncompressed) holding "Ostrel Bridge.app/".
namespace ImageExtraction {

// Checks every entry of the archive first and refuses it as a whole
// ("The disk image couldn’t be opened.") when it can't be read or holds an
// absolute path, a "..", a hard link, a device, fifo or socket, a set-id bit,
// a symbolic link that leaves the application's tree or an entry reached
// through one; "The disk image has no Ostrel Bridge." when it holds no
// application. Then creates `destination` (which must not exist) and writes
// the application's entries into it; entries outside the application are not
// written. A write that the disk refuses (no space, no inodes, no permission)
// raises "Ostrel Bridge couldn’t be copied beside the installed one: " + the
// system's reason + ".". Raises UpdateError; on a failure while writing,
// `destination` may hold a partial copy, which the caller removes.
void extractApp(std::span<const std::uint8_t> archive, const std::filesystem::path& destination);

}  // namespace ImageExtraction
