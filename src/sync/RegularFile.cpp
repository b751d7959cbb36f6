/*
 * Reads project files whole, up to maxSize, and rewords a System::FileReadError as the ReadError
 * that callers report; a ReadStopped matches no handler here and passes through as it is.
 */
#include "sync/RegularFile.h"

#include "sync/ReadError.h"
#include "sync/ReadStop.h"

namespace RegularFile {

std::function<void()> stopBetweenPieces(std::stop_token stop) {
    if (!stop.stop_possible()) return {};
    // The function owns its token, so it can outlive this call.
    return [stop = std::move(stop)] { ReadStop::check(stop); };
}

namespace {

// A read of the file `name`, its failure worded as the project reader's.
template <typename Read>
auto readable(std::string_view name, Read read) {
    try {
        return read();
    } catch (const System::FileReadError& error) {
        // Only the last path component is named: "/shows/a/x.bin" gives "x.bin not readable: …",
        // so a full path and a name in a folder read alike.
        throw ReadError(std::filesystem::path(name).filename().string() + " not readable: " + error.what());
    }
}

}  // namespace

Bytes read(const std::filesystem::path& path, const std::stop_token& stop) {
    return readable(path.native(),
                    [&] { return System::readRegularFileBuffer(path, maxSize, stopBetweenPieces(stop)); });
}

Bytes read(const std::filesystem::path& folder, std::string_view name, const std::stop_token& stop) {
    return readable(name,
                    [&] { return System::readRegularFileBuffer(folder, name, maxSize, stopBetweenPieces(stop)); });
}

std::optional<Bytes> readIfPresent(const std::filesystem::path& folder, std::string_view name,
                                   const std::stop_token& stop) {
    // An absent file comes back as an empty optional, not through the catch.
    return readable(
        name, [&] { return System::readRegularFileBufferIfPresent(folder, name, maxSize, stopBetweenPieces(stop)); });
}

}  // namespace RegularFile
