#include "sync/RegularFile.h"

#include "sync/ReadError.h"
#include "sync/ReadStop.h"

namespace RegularFile {

namespace {

// A read that can never stop goes in one piece.
std::function<void()> betweenPieces(const std::stop_token& stop) {
    if (!stop.stop_possible()) return {};
    return [&stop] { ReadStop::check(stop); };
}

}  // namespace

std::vector<uint8_t> read(const std::filesystem::path& path, const std::stop_token& stop) {
    try {
        return System::readRegularFileBytes(path, maxSize, betweenPieces(stop));
    } catch (const System::FileReadError& error) {
        throw ReadError(path.filename().string() + " not readable: " + error.what());
    }
}

std::optional<std::vector<uint8_t>> readIfPresent(const std::filesystem::path& path, const std::stop_token& stop) {
    try {
        return System::readRegularFileBytesIfPresent(path, maxSize, betweenPieces(stop));
    } catch (const System::FileReadError& error) {
        throw ReadError(path.filename().string() + " not readable: " + error.what());
    }
}

}  // namespace RegularFile
