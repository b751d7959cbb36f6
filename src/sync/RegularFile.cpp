#include "sync/RegularFile.h"

#include "sync/ReadError.h"

namespace RegularFile {

std::vector<uint8_t> read(const std::filesystem::path& path) {
    try {
        return System::readRegularFileBytes(path, maxSize);
    } catch (const System::FileReadError& error) {
        throw ReadError(path.filename().string() + " not readable: " + error.what());
    }
}

std::optional<std::vector<uint8_t>> readIfPresent(const std::filesystem::path& path) {
    try {
        return System::readRegularFileBytesIfPresent(path, maxSize);
    } catch (const System::FileReadError& error) {
        throw ReadError(path.filename().string() + " not readable: " + error.what());
    }
}

}  // namespace RegularFile
