#pragma once

// What must hold for any bytes given to the project readers, shared by the
// mutation tests and the fuzz target: each reader either fails with a
// ReadError or gives a result of the promised shape, and the position search
// agrees with a plain reading of its rule. A fault is described as text;
// empty means none.
#include "mappings/ByteCodec.h"
#include "mappings/SettingsFile.h"
#include "sync/AutoloopFile.h"
#include "sync/LittleEndian.h"
#include "sync/PaletteSettings.h"
#include "sync/ReadError.h"
#include "sync/StaticLooks.h"
#include "sync/VenueFile.h"

#include <unicode/uchar.h>

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ReaderChecks {

using Bytes = std::vector<uint8_t>;

inline std::string guidText(const uint8_t* stored) {
    // Undo the stored order of the first three groups.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string text;
    constexpr char hex[] = "0123456789abcdef";
    for (int k : order) {
        text += hex[stored[k] >> 4];
        text += hex[stored[k] & 15];
    }
    return text;
}

// The position rule step by step: every occurrence of the stored GUID, every
// length from 2. Quadratic in the worst case, so for small inputs only.
inline std::optional<std::string> positionNameAsWritten(const uint8_t* needle, std::span<const uint8_t> file) {
    const auto size = static_cast<int64_t>(file.size());
    const uint8_t* d = file.data();
    for (int64_t p = 16; p <= size - 16; ++p) {
        if (std::memcmp(d + p, needle, 16) != 0) continue;
        for (int64_t n = 2; n <= std::min<int64_t>((p - 16) / 2 + 2, 128); ++n) {
            if (LittleEndian::u32(d + p - 8 - 2 * n) != n || LittleEndian::u32(d + p - 12 - 2 * n) != 1 || d[p - 6] ||
                d[p - 5])
                continue;
            std::vector<uint16_t> units;
            for (int64_t k = 0; k < n - 1; ++k) units.push_back(LittleEndian::u16(d + p - 4 - 2 * n + 2 * k));
            bool zero = false;
            for (uint16_t u : units) zero = zero || u == 0;
            const auto blank = [](uint16_t u) { return u == 9 || u_charType(u) == U_SPACE_SEPARATOR; };
            size_t first = 0, end = units.size();
            while (first < end && blank(units[first])) ++first;
            while (end > first && blank(units[end - 1])) --end;
            if (zero || first == end) continue;
            Bytes raw;
            for (size_t k = first; k < end; ++k) raw.insert(raw.end(), {uint8_t(units[k]), uint8_t(units[k] >> 8)});
            return LittleEndian::utf16(raw.data(), end - first);
        }
    }
    return std::nullopt;
}

inline std::string autoloopFault(std::span<const uint8_t> data) {
    try {
        const AutoloopFile file(data);
        if (file.bankNames.empty() || file.bankNames.size() > 16 || file.slots.size() != file.bankNames.size())
            return "autoloop banks out of shape";
        for (const auto& slots : file.slots)
            if (slots.size() > 256) return "more than 256 slots";
        const auto loops = LibraryReader::autoloops(file, std::nullopt);
        if (loops.banks.size() != 4 || loops.names.size() != 4) return "not 4 banks";
        for (const auto& bank : loops.names)
            if (bank.size() != 32) return "a bank without 32 names";
    } catch (const ReadError&) {
    }
    return {};
}

inline std::string venueFault(const Bytes& data, bool compareSearch) {
    const VenueFile file(data);
    int64_t previous = -1;
    for (const auto& venue : file.venues) {
        if (venue.range.lower <= previous || venue.range.upper <= venue.range.lower) return "venue ranges out of order";
        previous = venue.range.lower;
    }
    if (!file.venues.empty() && file.venues.back().range.upper != static_cast<int64_t>(data.size()))
        return "last venue does not end at the file's end";
    for (size_t k = 0; k < file.venues.size() && k < 4; ++k) {
        if (auto lights = file.groupLights(file.venues[k])) {
            size_t grouped = 0;
            for (const auto& group : lights->groups) grouped += group.size();
            if (static_cast<int64_t>(grouped) > lights->lights) return "more grouped lights than lights";
        }
    }

    std::optional<std::array<uint8_t, 16>> guid;
    if (!file.venues.empty()) guid = file.venues.front().guid;
    for (const auto& venue : {std::optional<std::array<uint8_t, 16>>(), guid}) {
        try {
            const auto looks = LibraryReader::readLooks(data, venue);
            if (looks.size() != 4) return "not 4 look banks";
            for (const auto& bank : looks)
                if (bank.size() != 32) return "a look bank without 32 looks";
        } catch (const ReadError&) {
        }
    }
    if (auto names = LibraryReader::readLookBankNames(data); names && names->size() != 4)
        return "not 4 look bank names";

    // The GUIDs the file holds at a few places, as a palette would name them.
    for (size_t at : {size_t{28}, data.size() / 2, data.size() >= 16 ? data.size() - 16 : 0}) {
        if (at + 16 > data.size()) continue;
        const auto found = LibraryReader::positionName(guidText(data.data() + at), data);
        if (found && found->empty()) return "empty position name";
        if (compareSearch && found != positionNameAsWritten(data.data() + at, data))
            return "position search differs from its rule at GUID offset " + std::to_string(at);
    }
    return {};
}

inline std::string paletteFault(std::span<const uint8_t> data) {
    try {
        const auto palette = LibraryReader::readPalette(data);
        if (palette.colors.size() != 9 || palette.positionGUIDs.size() != 9) return "palette out of shape";
        for (const auto& c : palette.colors)
            if (c.size() != 7 || c[0] != '#') return "bad colour text " + c;
        if (const auto& m = palette.movement; m && (m->effect < 0 || m->effect > 63 ||
                                                    !(m->rate >= 0 && m->rate <= 1) || !(m->size >= 0 && m->size <= 1)))
            return "movement out of range";
    } catch (const ReadError&) {
    }
    return {};
}

// The quick test that spares a parse must never turn away a settings file.
inline std::string settingsFault(std::span<const uint8_t> data) {
    try {
        const SettingsFile file(data);
        if (!LibraryReader::maybeSettingsFile(data)) return "a settings file judged not to be one";
    } catch (const FormatError&) {
    }
    return {};
}

}  // namespace ReaderChecks
