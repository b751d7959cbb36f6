#pragma once

// The promise the installer relies on, checked for any bytes: parsing either
// fails with a FormatError or gives a file that serialises back to exactly the
// bytes it was read from. Only text with invalid UTF-8 (read with replacement
// characters) may change, and then the changed bytes must round-trip exactly.

#include "mappings/ByteCodec.h"
#include "mappings/MappingFile.h"
#include "platform/Text.h"

#include <algorithm>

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

// The same promise for a mappings file read record by record: it fails where
// and as the whole parse fails, or gives the same header and records, each
// parsing again from its place to the parsed record, and says that the file
// round-trips exactly when the whole parse serialises back to the bytes.
inline std::string recordsFault(std::span<const std::uint8_t> data) {
    std::optional<MappingFile> whole;
    std::optional<MappingFileRecords> records;
    std::string wholeError, recordsError;
    try {
        whole.emplace(data);
    } catch (const FormatError& e) {
        wholeError = e.what();
    }
    try {
        records.emplace(data);
    } catch (const FormatError& e) {
        recordsError = e.what();
    }
    if (wholeError != recordsError) return "read record by record, it failed otherwise: " + recordsError;
    if (!whole) return {};
    if (records->header != whole->header || records->records.size() != whole->devices.size())
        return "read record by record, the header or the number of records differs";
    for (std::size_t i = 0; i < whole->devices.size(); ++i) {
        const MappingFileRecords::Record& record = records->records[i];
        const MappingFile::Device& device = whole->devices[i];
        const auto again = MappingFile::Device::parse(data.subspan(record.offset, record.size));
        if (record.name != device.name || record.cleared != device.isCleared() ||
            again.serialized() != device.serialized())
            return "record " + std::to_string(i) + " read on its own differs";
    }
    if (records->roundTrips != std::ranges::equal(whole->serialized(), data))
        return "read record by record, it tells the round trip otherwise";
    return {};
}
