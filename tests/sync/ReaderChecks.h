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

// The venue file's string scan step by step: at every offset while 6 bytes
// remain, a string when its count, terminator and units agree, then on after
// it, else one byte on.
inline std::vector<VenueFile::Str> stringsAsWritten(std::span<const uint8_t> file) {
    const auto size = static_cast<int64_t>(file.size());
    const auto control = [](uint16_t u) { return u < 0x20 || (u >= 0x7F && u <= 0x9F); };
    std::vector<VenueFile::Str> found;
    for (int64_t a = 0; a + 6 <= size;) {
        const int64_t n = LittleEndian::u32(file.data() + a);
        const uint8_t* units = file.data() + a + 4;
        bool string = n >= 1 && n <= 301 && a + 4 + 2 * n <= size && LittleEndian::u16(units + 2 * (n - 1)) == 0;
        for (int64_t k = 0; string && k < n - 1; ++k) string = !control(LittleEndian::u16(units + 2 * k));
        if (!string) {
            ++a;
            continue;
        }
        found.push_back({a, a + 4 + 2 * n, LittleEndian::utf16(units, static_cast<size_t>(n - 1))});
        a += 4 + 2 * n;
    }
    return found;
}

// The static look search step by step: every offset of the needle, every
// record looked for byte by byte. Its error text, or empty with the looks.
inline std::string looksAsWritten(std::span<const uint8_t> file, const std::optional<std::array<uint8_t, 16>>& venue,
                                  LibraryReader::LookNames& looks) {
    const auto size = static_cast<int64_t>(file.size());
    const uint8_t* d = file.data();
    const uint8_t magic[] = {0xAA, 0xAA, 0x09, 0x55};
    const uint8_t header[] = {5, 0, 0, 0, 1, 0, 0, 0};
    if (size < 65 || std::memcmp(d, magic, 4) != 0) return "not a SoundSwitch file";
    std::array<uint8_t, 16> needle{};
    std::memcpy(needle.data(), venue ? venue->data() : d + 28, 16);
    const auto control = [](uint16_t u) { return u <= 0x1F || (u >= 0x7F && u <= 0x9F); };
    const auto u32Is = [&](int64_t x, uint32_t v) { return x >= 0 && x + 4 <= size && LittleEndian::u32(d + x) == v; };
    // The end of the record's string at r, or -1 when no record is there.
    const auto record = [&](int64_t r) -> int64_t {
        if (r < 0 || r + 12 > size || std::memcmp(d + r, header, 8) != 0) return -1;
        const int64_t n = LittleEndian::u32(d + r + 8);
        if (n < 1 || n > 1024 || r + 12 + 2 * n > size || LittleEndian::u16(d + r + 12 + 2 * (n - 1)) != 0) return -1;
        if (n == 1) return -1;  // an empty name
        for (int64_t k = 0; k < n - 1; ++k)
            if (control(LittleEndian::u16(d + r + 12 + 2 * k))) return -1;
        return r + 12 + 2 * n;
    };
    const auto walk = [&](int64_t r, int count,
                          uint32_t first) -> std::optional<std::vector<std::optional<std::string>>> {
        std::vector<std::optional<std::string>> entries;
        for (int k = 0; k < count; ++k) {
            if (k > 0) {
                int64_t q = r;
                while (q <= size - 8 && record(q) < 0) ++q;
                if (q > size - 8) return std::nullopt;
                r = q;
            }
            const int64_t end = record(r);
            if (end < 0) return std::nullopt;
            const int64_t n = LittleEndian::u32(d + r + 8);
            std::string text = LittleEndian::utf16(d + r + 12, static_cast<size_t>(n - 1));
            bool zeros = end + 12 <= size;
            for (int64_t b = end; zeros && b < end + 12; ++b) zeros = d[b] == 0;
            entries.push_back(zeros && text == std::to_string(first + k) ? std::nullopt : std::optional(text));
            r = end;
        }
        return entries;
    };
    std::optional<std::vector<std::optional<std::string>>> bank1, banks2to4;
    for (int64_t i = 0; i + 16 <= size; ++i) {
        if (std::memcmp(d + i, needle.data(), 16) != 0 || i + 32 > size) continue;
        if (u32Is(i + 16, 1) && u32Is(i + 20, 32) && record(i + 24) >= 0) {
            if (bank1) return "two Bank 1 look lists";
            bank1 = walk(i + 24, 32, 1);
        } else if (u32Is(i + 16, 2) && record(i + 20) >= 0) {
            if (banks2to4) return "two Bank 2–4 look lists";
            banks2to4 = walk(i + 20, 96, 33);
        }
    }
    if (!bank1 || !banks2to4) return "look lists not found";
    looks = {*bank1};
    for (size_t b = 0; b < 3; ++b) looks.emplace_back(banks2to4->begin() + 32 * b, banks2to4->begin() + 32 * (b + 1));
    return {};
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

    if (compareSearch) {
        const auto strings = VenueFile::strings(data);
        const auto written = stringsAsWritten(data);
        if (strings.size() != written.size()) return "string scan differs from its rule in its count";
        for (size_t k = 0; k < strings.size(); ++k)
            if (strings[k].offset != written[k].offset || strings[k].end != written[k].end ||
                strings[k].text != written[k].text)
                return "string scan differs from its rule at offset " + std::to_string(written[k].offset);
    }

    std::optional<std::array<uint8_t, 16>> guid;
    if (!file.venues.empty()) guid = file.venues.front().guid;
    for (const auto& venue : {std::optional<std::array<uint8_t, 16>>(), guid}) {
        // The looks from the file's own records and from the one pass of the
        // venue file must agree, also with the rule read step by step.
        std::string error;
        LibraryReader::LookNames looks, fromPass;
        try {
            looks = LibraryReader::readLooks(data, venue);
            if (looks.size() != 4) return "not 4 look banks";
            for (const auto& bank : looks)
                if (bank.size() != 32) return "a look bank without 32 looks";
        } catch (const ReadError& e) {
            error = e.description();
        }
        std::string passError;
        try {
            fromPass = LibraryReader::readLooks(data, file.lookRecords, venue);
        } catch (const ReadError& e) {
            passError = e.description();
        }
        if (passError != error || fromPass != looks) return "looks of the venue file's pass differ";
        if (compareSearch) {
            LibraryReader::LookNames written;
            if (looksAsWritten(data, venue, written) != error || written != looks)
                return "looks differ from their rule";
        }
    }
    const auto bankNames = LibraryReader::readLookBankNames(data);
    if (bankNames && bankNames->size() != 4) return "not 4 look bank names";
    if (LibraryReader::readLookBankNames(data, file.bankAnchorCounts) != bankNames)
        return "look bank names of the venue file's pass differ";

    // The GUIDs the file holds at a few places, as a palette would name them;
    // the search of one GUID and the one pass for all of them agree.
    std::vector<std::string> guids;
    std::vector<std::optional<std::string>> names;
    for (size_t at : {size_t{28}, data.size() / 2, data.size() >= 16 ? data.size() - 16 : 0}) {
        if (at + 16 > data.size()) continue;
        guids.push_back(guidText(data.data() + at));
        names.push_back(LibraryReader::positionName(guids.back(), data));
        if (names.back() && names.back()->empty()) return "empty position name";
        if (compareSearch && names.back() != positionNameAsWritten(data.data() + at, data))
            return "position search differs from its rule at GUID offset " + std::to_string(at);
    }
    guids.emplace_back();
    names.emplace_back();
    if (file.positionNames(guids) != names) return "position names of the venue file's pass differ";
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
