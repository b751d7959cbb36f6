#include "sync/RegularFile.h"

#include "sync/ReadError.h"
#include "sync/ReadStop.h"

namespace RegularFile {

std::function<void()> stopBetweenPieces(std::stop_token stop) {
    if (!stop.stop_possible()) return {};
    return [stop = std::move(stop)] { ReadStop::check(stop); };
}

Bytes read(const std::filesystem::path& path, const std::stop_token& stop) {
    try {
        return System::readRegularFileBuffer(path, maxSize, stopBetweenPieces(stop));
    } catch (const System::FileReadError& error) {
        throw ReadError(path.filename().string() + " not readable: " + error.what());
    }
}

std::optional<Bytes> readIfPresent(const std::filesystem::path& path, const std::stop_token& stop) {
    try {
        return System::readRegularFileBufferIfPresent(path, maxSize, stopBetweenPieces(stop));
    } catch (const System::FileReadError& error) {
        throw ReadError(path.filename().string() + " not readable: " + error.what());
    }
}

Bytes read(const std::filesystem::path& folder, std::string_view name, const std::stop_token& stop) {
    try {
        return System::readRegularFileBuffer(folder, name, maxSize, stopBetweenPieces(stop));
    } catch (const System::FileReadError& error) {
        throw ReadError(std::filesystem::path(name).filename().string() + " not readable: " + error.what());
    }
}

std::optional<Bytes> readIfPresent(const std::filesystem::path& folder, std::string_view name,
                                   const std::stop_token& stop) {
    try {
        return System::readRegularFileBufferIfPresent(folder, name, maxSize, stopBetweenPieces(stop));
    } catch (const System::FileReadError& error) {
        throw ReadError(std::filesystem::path(name).filename().string() + " not readable: " + error.what());
    }
}

}  // namespace RegularFile
