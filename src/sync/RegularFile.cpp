#include "sync/RegularFile.h"

#include "sync/ReadError.h"
#include "sync/ReadStop.h"

namespace RegularFile {

std::function<void()> stopBetweenPieces(std::stop_token stop) {
    if (!stop.stop_possible()) return {};
    return [stop = std::move(stop)] { ReadStop::check(stop); };
}

std::vector<uint8_t> read(const std::filesystem::path& path, const std::stop_token& stop) {
    try {
        return System::readRegularFileBytes(path, maxSize, stopBetweenPieces(stop));
    } catch (const System::FileReadError& error) {
        throw ReadError(path.filename().string() + " not readable: " + error.what());
    }
}

std::optional<std::vector<uint8_t>> readIfPresent(const std::filesystem::path& path, const std::stop_token& stop) {
    try {
        return System::readRegularFileBytesIfPresent(path, maxSize, stopBetweenPieces(stop));
    } catch (const System::FileReadError& error) {
        throw ReadError(path.filename().string() + " not readable: " + error.what());
    }
}

}  // namespace RegularFile
