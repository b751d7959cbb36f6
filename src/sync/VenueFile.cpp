#include "sync/VenueFile.h"

#include "sync/LittleEndian.h"
#include "sync/ReadError.h"
#include "sync/ReadStop.h"
#include "sync/RegularFile.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

using LittleEndian::u32At;
using LittleEndian::u32Is;

namespace {

// A venue file string holds at most 300 code units, none of them a control character.
constexpr uint32_t maxStringCount = 301;

// A position name: u32 1, u32 count 2 to 128, then the units.
constexpr uint32_t maxPositionCount = 128;

// The scan of the venue file's strings, given the candidate counts of the
// file in order: a string is recorded where its count is at most 301 and its
// units are clean, and the scan goes on after it; every other count is passed
// over. Only offsets that cannot start a string are left out of the
// candidates, so visiting them finds the same strings as stepping byte by
// byte would.
class StringScan {
public:
    // Whether the count starts a string of the scan.
    bool recorded(const LittleEndian::NameCount& c) {
        if (c.offset < resume || c.count > maxStringCount || !c.clean) return false;
        resume = c.offset + 4 + 2 * int64_t{c.count};
        return true;
    }

private:
    int64_t resume = 0;
};

// "Fixture " followed by one or more ASCII digits, tested on the units.
bool isFixtureString(const uint8_t* units, uint32_t length) {
    constexpr uint8_t head[] = {'F', 0, 'i', 0, 'x', 0, 't', 0, 'u', 0, 'r', 0, 'e', 0, ' ', 0};
    constexpr uint32_t headUnits = sizeof head / 2;
    if (length <= headUnits || std::memcmp(units, head, sizeof head) != 0) return false;
    for (uint32_t k = headUnits; k < length; ++k) {
        const uint16_t unit = LittleEndian::u16(units + 2 * k);
        if (unit < '0' || unit > '9') return false;
    }
    return true;
}

}  // namespace

VenueFile::VenueFile(std::span<const uint8_t> contents, const std::stop_token& stop)
    : VenueFile(System::FileBytes(contents.begin(), contents.end()), stop) {}

VenueFile::VenueFile(System::FileBytes contents, const std::stop_token& stop) : bytes(std::move(contents)) {
    const std::span<const uint8_t> data(bytes);
    const auto size = static_cast<int64_t>(bytes.size());

    // One pass over the counts of the file serves the strings (venue names
    // and fixtures), the look records and the position names. Everything is
    // kept by place; only venue names are decoded, once the count is known.
    struct Name {
        int64_t offset, count;
    };
    std::vector<Name> names;
    // A venue of a few hundred fixtures and looks fills these without growing
    // them one step at a time.
    names.reserve(16);
    fixtures.reserve(512);
    lookRecords.reserve(512);
    bankAnchorCounts.reserve(512);
    positionHeads.reserve(512);
    StringScan scan;
    LittleEndian::forEachNameCount(data, [&](const LittleEndian::NameCount& c) {
        ReadStop::check(stop);
        const int64_t a = c.offset;
        const uint32_t count = c.count;
        const int64_t end = a + 4 + 2 * int64_t{count};
        if (scan.recorded(c)) {
            if (a >= 24 && u32Is(data, a - 24, 4) && u32Is(data, a - 4, 1) && u32Is(data, end, 15) &&
                u32Is(data, end + 4, 2) && u32Is(data, end + 8, 1))
                names.push_back({a, count});
            if (isFixtureString(data.data() + a + 4, count - 1))
                fixtures.push_back({static_cast<uint32_t>(a), static_cast<uint32_t>(end)});
        }
        // Look records, the look list after the look bank names and position
        // names all have a u32 1 before their count.
        if (a < 4 || LittleEndian::u32(data.data() + a - 4) != 1) return;
        if (LibraryReader::isBankAnchorCount(data, a, count)) bankAnchorCounts.push_back(static_cast<uint32_t>(a));
        if (count < 2) return;
        if (LibraryReader::isLookRecordCount(data, a, count) && c.clean)
            lookRecords.push_back({static_cast<uint32_t>(a - 8), count});
        // A position name: its last unit 0, then 4 bytes and the GUID.
        if (count <= maxPositionCount && end + 4 <= size - 16 && LittleEndian::u16(data.data() + end - 2) == 0)
            positionHeads.push_back(static_cast<uint32_t>(a));
    });
    venues.reserve(names.size());
    for (size_t k = 0; k < names.size(); ++k) {
        const int64_t o = names[k].offset;
        Venue venue;
        std::memcpy(venue.guid.data(), data.data() + o - 20, venue.guid.size());
        venue.name = LittleEndian::utf16(data.data() + o + 4, static_cast<size_t>(names[k].count - 1));
        venue.range = {o - 24, k + 1 < names.size() ? names[k + 1].offset - 24 : size};
        venues.push_back(std::move(venue));
    }
    // Lists that grew on a large file give back their spare room; a few KiB
    // are not worth a copy.
    const auto trim = [](auto& list) {
        if ((list.capacity() - list.size()) * sizeof(list[0]) > 64 * 1024) list.shrink_to_fit();
    };
    trim(fixtures);
    trim(lookRecords);
    trim(bankAnchorCounts);
    trim(positionHeads);
}

std::vector<VenueFile::Str> VenueFile::strings(std::span<const uint8_t> contents) {
    std::vector<Str> found;
    StringScan scan;
    LittleEndian::forEachNameCount(contents, [&](const LittleEndian::NameCount& c) {
        if (scan.recorded(c))
            found.push_back({c.offset, c.offset + 4 + 2 * int64_t{c.count},
                             LittleEndian::utf16(contents.data() + c.offset + 4, c.count - 1)});
    });
    return found;
}

bool VenueFile::venuesFound() const {
    return bytes.size() >= 44 && !venues.empty() &&
           std::equal(venues.front().guid.begin(), venues.front().guid.end(), bytes.begin() + 28);
}

std::optional<VenueFile::GroupLights> VenueFile::groupLights(const Venue& venue) const {
    const std::span<const uint8_t> data(bytes);

    // The venue's fixture strings: after its name, inside its range.
    const auto first = std::upper_bound(this->fixtures.begin(), this->fixtures.end(), venue.range.lower + 24,
                                        [](int64_t o, const FixtureString& f) { return o < int64_t{f.offset}; });
    const auto last = std::lower_bound(first, this->fixtures.end(), venue.range.upper,
                                       [](const FixtureString& f, int64_t o) { return int64_t{f.offset} < o; });
    std::vector<const FixtureString*> fixtures;
    fixtures.reserve(static_cast<size_t>(last - first));
    for (auto it = first; it != last; ++it)
        if (int64_t{it->end} <= venue.range.upper) fixtures.push_back(&*it);

    // Fixture k of a head numbered u carries u + k + 1 sixteen bytes before
    // its string. With serial[j] = that number - j, a head's t fixtures are in
    // order exactly when serial stays at u + 1 - i for t strings, which run[]
    // answers at once instead of re-walking the strings from every head.
    const size_t count = fixtures.size();
    std::vector<uint32_t> serial(count);
    std::vector<size_t> run(count + 1, 0);
    for (size_t j = 0; j < count; ++j)
        serial[j] = LittleEndian::u32(data.data() + int64_t{fixtures[j]->offset} - 16) - static_cast<uint32_t>(j);
    for (size_t j = count; j-- > 0;) run[j] = 1 + (j + 1 < count && serial[j + 1] == serial[j] ? run[j + 1] : 0);

    // Each light's group (0 for none) and category, shared out once all are known.
    std::vector<std::pair<uint32_t, uint32_t>> lights;
    lights.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const int64_t o = fixtures[i]->offset;  // at least 24 bytes into the file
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

        lights.emplace_back(group, category);
    }
    GroupLights result;
    result.lights = static_cast<int64_t>(lights.size());
    std::array<size_t, 4> sizes{};
    for (const auto& light : lights)
        if (light.first > 0) ++sizes[light.first - 1];
    for (size_t g = 0; g < 4; ++g) result.groups[g].reserve(sizes[g]);
    for (const auto& light : lights)
        if (light.first > 0) result.groups[light.first - 1].push_back(light.second);
    for (auto& list : result.groups) std::sort(list.begin(), list.end());
    return result;
}

namespace {

// The GUID's bytes as the file stores them (the first three groups
// byte-reversed), or none unless the text holds exactly 32 hex digits.
std::optional<std::array<uint8_t, 16>> storedGuid(std::string_view text) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    uint8_t b[16] = {};
    size_t count = 0;
    for (char c : text) {
        const int d = digit(c);
        if (d < 0) continue;
        if (count == 32) return std::nullopt;
        b[count / 2] = static_cast<uint8_t>(b[count / 2] << 4 | d);
        ++count;
    }
    if (count != 32) return std::nullopt;
    return std::array<uint8_t, 16>{b[3], b[2], b[1],  b[0],  b[5],  b[4],  b[7],  b[6],
                                   b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
}

// The name of the position name record whose count n is at q, as the byte
// range of its units trimmed of spaces and tabs (every space separator lies
// in the BMP); none when a unit is 0 or nothing but blanks remains.
std::optional<std::pair<int64_t, int64_t>> trimmedName(const uint8_t* data, int64_t q, int64_t n) {
    const auto isBlank = [](uint16_t unit) { return unit == 0x09 || u_charType(unit) == U_SPACE_SEPARATOR; };
    const uint8_t* units = data + q + 4;
    const auto unitAt = [units](int64_t k) { return LittleEndian::u16(units + 2 * k); };
    int64_t first = 0;
    int64_t end = n - 1;
    for (int64_t k = 0; k < end; ++k)
        if (unitAt(k) == 0) return std::nullopt;
    while (first < end && isBlank(unitAt(first))) ++first;
    while (end > first && isBlank(unitAt(end - 1))) --end;
    if (end == first) return std::nullopt;
    return std::pair{q + 4 + 2 * first, q + 4 + 2 * end};
}

std::string decoded(const uint8_t* data, std::pair<int64_t, int64_t> range) {
    return LittleEndian::utf16(data + range.first, static_cast<size_t>((range.second - range.first) / 2));
}

}  // namespace

std::vector<std::optional<std::string>> VenueFile::positionNames(std::span<const std::string> guids) const {
    // Per GUID the name before its first occurrence that has one, and at
    // that occurrence the shortest: the least (occurrence, length).
    struct Wanted {
        std::array<uint8_t, 16> needle;
        uint64_t head = 0;  // the needle's first eight bytes
        int64_t p = -1;
        int64_t n = 0;
        std::pair<int64_t, int64_t> name;
    };
    std::vector<std::optional<Wanted>> wanted;
    std::vector<uint64_t> heads;  // of the needles, to pass over most records at once
    wanted.reserve(guids.size());
    heads.reserve(guids.size());
    for (const auto& text : guids) {
        wanted.emplace_back();
        if (const auto needle = storedGuid(text)) {
            wanted.back() = Wanted{*needle, LittleEndian::u64(needle->data())};
            heads.push_back(wanted.back()->head);
        }
    }
    const uint8_t* data = bytes.data();
    for (const uint32_t q : positionHeads) {
        const int64_t n = LittleEndian::u32(data + q);
        const int64_t p = int64_t{q} + 8 + 2 * n;
        const uint64_t head = LittleEndian::u64(data + p);
        if (std::find(heads.begin(), heads.end(), head) == heads.end()) continue;
        for (auto& w : wanted) {
            if (!w || head != w->head || (w->p >= 0 && (p > w->p || (p == w->p && n > w->n)))) continue;
            if (std::memcmp(data + p, w->needle.data(), 16) != 0) continue;
            if (const auto name = trimmedName(data, q, n)) {
                w->p = p;
                w->n = n;
                w->name = *name;
            }
        }
    }
    std::vector<std::optional<std::string>> names;
    names.reserve(wanted.size());
    for (const auto& w : wanted) names.push_back(w && w->p >= 0 ? std::optional(decoded(data, w->name)) : std::nullopt);
    return names;
}

namespace LibraryReader {

std::optional<std::string> positionName(std::string_view guid, std::span<const uint8_t> venueFile) {
    const auto stored = storedGuid(guid);
    if (!stored) return std::nullopt;
    const uint8_t* needle = stored->data();

    const auto size = static_cast<int64_t>(venueFile.size());
    if (size < 32) return std::nullopt;
    const uint8_t* data = venueFile.data();

    // A name stands before an occurrence p of the GUID as: u32 1 at q - 4,
    // u32 n (2 to 128) at q, n units from q + 4 (the last one 0), 4 bytes, then
    // p = q + 8 + 2n. Each q names exactly one p, so going through the places
    // q (each tested once) instead of trying every length at every occurrence
    // keeps the search linear, also in a file of nothing but one repeated GUID.
    // The first occurrence with a name wins, and at it the shortest name.
    const int64_t firstOccurrence = LittleEndian::find(venueFile, 16, std::span(needle, 16));
    if (firstOccurrence < 0) return std::nullopt;
    int64_t bestP = -1;
    std::pair<int64_t, int64_t> best;
    // A name's header lies at most 8 + 2 * 128 bytes before its occurrence.
    for (int64_t one = std::max<int64_t>(0, firstOccurrence - 8 - 2 * 128 - 4);;) {
        const auto* hit = static_cast<const uint8_t*>(std::memchr(data + one, 1, static_cast<size_t>(size - one)));
        if (!hit) break;
        one = hit - data;
        const int64_t q = one + 4;
        if (bestP >= 0 && q > bestP - 12) break;  // every later place names a later occurrence
        ++one;
        if (q + 4 > size || LittleEndian::u32(data + q - 4) != 1) continue;
        const uint32_t n = LittleEndian::u32(data + q);
        if (n < 2 || n > 128) continue;
        const int64_t p = q + 8 + 2 * int64_t{n};
        if (p > size - 16 || int64_t{n} > std::min<int64_t>((p - 16) / 2 + 2, 128)) continue;
        // A later place naming the same occurrence holds a shorter name, which goes first.
        if (bestP >= 0 && p > bestP) continue;
        if (data[p - 6] != 0 || data[p - 5] != 0 || std::memcmp(data + p, needle, 16) != 0) continue;
        if (const auto name = trimmedName(data, q, n)) {
            bestP = p;
            best = *name;
        }
    }
    if (bestP < 0) return std::nullopt;
    return decoded(data, best);
}

std::vector<std::string> venueNames(const std::filesystem::path& project) {
    RegularFile::Bytes contents;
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
