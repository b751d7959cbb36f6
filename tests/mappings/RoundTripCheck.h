#pragma once

// The promise the installer relies on, checked for any bytes: parsing either
// fails with a FormatError or gives a file that serialises back to exactly the
// bytes it was read from. Only text with invalid UTF-8 (read with replacement
// characters) may change, and then the changed bytes must round-trip exactly.

#include "mappings/ByteCodec.h"
#include "platform/Text.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Empty when the promise holds, else what broke it.
template <typename File>
std::string roundTripFault(std::span<const std::uint8_t> data) {
    std::optional<File> file;
    try {
        file.emplace(data);
    } catch (const FormatError&) {
        return {};
    }
    const auto bytes = file->serialized();
    if (std::equal(bytes.begin(), bytes.end(), data.begin(), data.end())) return {};
    if (Platform::Text::isValidUtf8(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))) {
        return "a file with valid text did not serialise to its own bytes";
    }
    try {
        if (File(bytes).serialized() != bytes) return "a repaired file did not round-trip";
    } catch (const FormatError& e) {
        return std::string("a repaired file no longer parses: ") + e.what();
    }
    return {};
}
