#include "sync/VenueFile.h"

#include "sync/LittleEndian.h"
#include "sync/ReadError.h"
#include "sync/RegularFile.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

using LittleEndian::u32At;
using LittleEndian::u32Is;

namespace {

// A venue file string holds at most 300 code units, none of them a control character.
constexpr uint32_t maxStringCount = 301;

bool isControlUnit(uint16_t unit) { return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F); }

bool isFixtureText(std::string_view text) {
    constexpr std::string_view head = "Fixture ";
    if (text.size() <= head.size() || !text.starts_with(head)) return false;
    return std::all_of(text.begin() + head.size(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

VenueFile::VenueFile(std::vector<uint8_t> contents) : bytes(std::move(contents)) {
    const std::span<const uint8_t> data(bytes);
    const auto size = static_cast<int64_t>(bytes.size());
    LittleEndian::UnitScanner controls(data, [](uint16_t unit) { return isControlUnit(unit); });

    // A string is recorded where its count, its terminator and its first
    // control unit agree; the scan then goes on after it, else one byte on.
    int64_t a = 0;
    while (a + 6 <= size) {
        const uint32_t count = LittleEndian::u32(data.data() + a);
        if (count == 0) {
            // Inside a run of zero bytes no count is valid: go on where the
            // next non-zero byte can first be part of one.
            a = std::max(a + 1, LittleEndian::nonZero(data, a + 4) - 3);
            continue;
        }
        if (count <= maxStringCount) {
            const int64_t last = a + 4 + 2 * int64_t{count - 1};
            const int64_t end = last + 2;
            if (end <= size && LittleEndian::u16(data.data() + last) == 0 && controls.next(a + 4) == last) {
                strings.push_back({a, end, LittleEndian::utf16(data.data() + a + 4, count - 1)});
                a = end;
                continue;
            }
        }
        a += 1;
    }

    std::vector<const Str*> names;
    for (const auto& s : strings) {
        if (s.offset >= 24 && u32Is(data, s.offset - 24, 4) && u32Is(data, s.offset - 4, 1) && u32Is(data, s.end, 15) &&
            u32Is(data, s.end + 4, 2) && u32Is(data, s.end + 8, 1))
            names.push_back(&s);
    }
    for (size_t k = 0; k < names.size(); ++k) {
        const Str& s = *names[k];
        Venue venue;
        std::memcpy(venue.guid.data(), data.data() + s.offset - 20, venue.guid.size());
        venue.name = s.text;
        venue.range = {s.offset - 24, k + 1 < names.size() ? names[k + 1]->offset - 24 : size};
        venues.push_back(std::move(venue));
    }
}

bool VenueFile::venuesFound() const {
    return bytes.size() >= 44 && !venues.empty() &&
           std::equal(venues.front().guid.begin(), venues.front().guid.end(), bytes.begin() + 28);
}

std::optional<VenueFile::GroupLights> VenueFile::groupLights(const Venue& venue) const {
    const std::span<const uint8_t> data(bytes);

    std::vector<const Str*> fixtures;
    for (const auto& s : strings) {
        if (s.offset > venue.range.lower + 24 && s.end <= venue.range.upper && isFixtureText(s.text))
            fixtures.push_back(&s);
    }

    // Fixture k of a head numbered u carries u + k + 1 sixteen bytes before
    // its string. With serial[j] = that number - j, a head's t fixtures are in
    // order exactly when serial stays at u + 1 - i for t strings, which run[]
    // answers at once instead of re-walking the strings from every head.
    const size_t count = fixtures.size();
    std::vector<uint32_t> serial(count);
    std::vector<size_t> run(count + 1, 0);
    for (size_t j = 0; j < count; ++j)
        serial[j] = LittleEndian::u32(data.data() + fixtures[j]->offset - 16) - static_cast<uint32_t>(j);
    for (size_t j = count; j-- > 0;) run[j] = 1 + (j + 1 < count && serial[j + 1] == serial[j] ? run[j + 1] : 0);

    GroupLights result;
    for (size_t i = 0; i < count; ++i) {
        const int64_t o = fixtures[i]->offset;
        if (o < 28 || !u32Is(data, o - 28, 7)) continue;
        const uint32_t t = *u32At(data, o - 24);
        if (t < 1 || t > 1024 || !u32Is(data, o - 20, 0u - t)) continue;

        if (i + t > count) return std::nullopt;
        const auto u = u32At(data, o - 36);
        if (!u || *u < 0x80000000u) return std::nullopt;
        if (serial[i] != *u + 1 - static_cast<uint32_t>(i) || run[i] < t) return std::nullopt;
        const int64_t e = fixtures[i + t - 1]->end;
        if (e + 223 > venue.range.upper || *u32At(data, e + 207) > 1023) return std::nullopt;
        const uint32_t category = *u32At(data, e + 215);
        const uint32_t group = *u32At(data, e + 219);
        if (group > 4) return std::nullopt;

        result.lights += 1;
        if (group > 0) result.groups[group - 1].push_back(category);
    }
    for (auto& list : result.groups) std::sort(list.begin(), list.end());
    return result;
}

namespace LibraryReader {

std::optional<std::string> positionName(std::string_view guid, std::span<const uint8_t> venueFile) {
    std::string hex;
    for (char c : guid) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) hex.push_back(c);
    }
    if (hex.size() != 32) return std::nullopt;
    uint8_t b[16];
    for (size_t i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    // Stored as a GUID: the first three groups byte-reversed.
    const uint8_t needle[16] = {b[3], b[2], b[1],  b[0],  b[5],  b[4],  b[7],  b[6],
                                b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};

    const auto size = static_cast<int64_t>(venueFile.size());
    if (size < 32) return std::nullopt;
    const uint8_t* data = venueFile.data();
    for (int64_t p = LittleEndian::find(venueFile, 16, needle); p >= 0;
         p = LittleEndian::find(venueFile, p + 1, needle)) {
        if (data[p - 6] != 0 || data[p - 5] != 0) continue;

        const int64_t longest = std::min<int64_t>((p - 16) / 2 + 2, 128);
        for (int64_t n = 2; n <= longest; ++n) {
            if (LittleEndian::u32(data + p - 8 - 2 * n) != static_cast<uint32_t>(n) ||
                LittleEndian::u32(data + p - 12 - 2 * n) != 1)
                continue;
            const uint8_t* units = data + p - 4 - 2 * n;
            const auto unitAt = [units](int64_t k) { return LittleEndian::u16(units + 2 * k); };
            int64_t first = 0;
            int64_t end = n - 1;
            bool hasZero = false;
            for (int64_t k = 0; k < end; ++k) hasZero = hasZero || unitAt(k) == 0;
            if (hasZero) continue;
            // Spaces and tabs are trimmed (every space separator lies in the BMP).
            const auto isBlank = [](uint16_t unit) { return unit == 0x09 || u_charType(unit) == U_SPACE_SEPARATOR; };
            while (first < end && isBlank(unitAt(first))) ++first;
            while (end > first && isBlank(unitAt(end - 1))) --end;
            if (end > first) return LittleEndian::utf16(units + 2 * first, static_cast<size_t>(end - first));
        }
    }
    return std::nullopt;
}

std::vector<std::string> venueNames(const std::filesystem::path& project) {
    std::vector<uint8_t> contents;
    try {
        contents = RegularFile::read(project / "SoundSwitchVenues.bin");
    } catch (const ReadError&) {
        return {};
    }
    const VenueFile file(std::move(contents));
    if (!file.venuesFound()) return {};
    std::vector<std::string> names;
    for (const auto& venue : file.venues) names.push_back(venue.name);
    return names;
}

}  // namespace LibraryReader
