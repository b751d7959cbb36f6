#pragma once

#include "mappings/SettingsFile.h"
#include "mappings/SoundSwitchName.h"

// Builds SoundSwitch project files byte by byte for the project reader's tests
// and benchmark: little-endian integers and doubles, counted UTF-16 strings,
// tagged values, and whole autoloop, venue and palette files.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Fixture {

using Guid = std::array<uint8_t, 16>;

class Bytes {
public:
    std::vector<uint8_t> data;

    Bytes& u8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
    Bytes& u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
    Bytes& f64(double v) {
        uint64_t raw;
        std::memcpy(&raw, &v, 8);
        return u64(raw);
    }
    Bytes& raw(std::initializer_list<uint8_t> b) {
        data.insert(data.end(), b);
        return *this;
    }
    Bytes& raw(std::span<const uint8_t> b) {
        data.insert(data.end(), b.begin(), b.end());
        return *this;
    }
    Bytes& raw(std::string_view b) {
        data.insert(data.end(), b.begin(), b.end());
        return *this;
    }
    Bytes& zeros(size_t n) {
        data.insert(data.end(), n, 0);
        return *this;
    }
    Bytes& padTo(size_t size) {
        if (data.size() < size) zeros(size - data.size());
        return *this;
    }

    // Raw UTF-16LE units, nothing added.
    Bytes& units(std::u16string_view text) {
        for (char16_t c : text) u16(c);
        return *this;
    }
    // A counted string: u32 count (units + terminator), the units, a 0 unit.
    Bytes& utf16(std::u16string_view text) { return u32(static_cast<uint32_t>(text.size() + 1)).units(text).u16(0); }
    // Tagged values: string (UTF-8 and a 0 byte) and int (signed 64-bit).
    Bytes& tagString(std::string_view utf8) { return raw({0x05, 0x03, 0x38, 0x01}).raw(utf8).u8(0); }
    Bytes& tagInt(int64_t v) { return raw({0x06, 0x03, 0x38, 0x01}).u64(static_cast<uint64_t>(v)); }

    size_t size() const { return data.size(); }
    int64_t offset() const { return static_cast<int64_t>(data.size()); }
    operator std::span<const uint8_t>() const { return data; }
};

inline std::u16string u16(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// ----- autoloop files -----

struct AutoloopBank {
    std::u16string name;
    std::vector<uint32_t> ids;
};

struct Autoloop {
    uint32_t id;
    std::u16string name;
};

inline std::vector<uint8_t> autoloopFile(const std::vector<AutoloopBank>& banks, const std::vector<Autoloop>& loops) {
    Bytes b;
    b.raw({0xAA, 0xAA, 0x09, 0x55}).zeros(12).u32(7).u32(static_cast<uint32_t>(banks.size()));
    for (const auto& bank : banks) b.u32(1).utf16(bank.name);
    b.u32(static_cast<uint32_t>(loops.size()));
    for (const auto& loop : loops) b.u32(2).u32(loop.id).u32(0).u32(1).utf16(loop.name).u32(0);
    for (const auto& bank : banks) {
        b.u32(static_cast<uint32_t>(bank.ids.size()));
        for (uint32_t id : bank.ids) b.u32(id);
        b.u8(0);
    }
    return b.data;
}

// Four banks of `perBank` autoloops with ids from 1, named "<bank>.<slot>";
// the first bank named `firstBank` when one is given.
inline std::vector<uint8_t> fullAutoloopFile(uint32_t perBank = 32, std::u16string_view firstBank = {}) {
    std::vector<AutoloopBank> banks;
    std::vector<Autoloop> loops;
    for (uint32_t bank = 0; bank < 4; ++bank) {
        AutoloopBank b{u16("Bank " + std::to_string(bank + 1) + " : Set " + std::to_string(bank + 1)), {}};
        if (bank == 0 && !firstBank.empty()) b.name = firstBank;
        for (uint32_t slot = 0; slot < perBank; ++slot) {
            const uint32_t id = bank * perBank + slot + 1;
            b.ids.push_back(id);
            loops.push_back({id, u16(std::to_string(bank + 1) + "." + std::to_string(slot + 1))});
        }
        banks.push_back(std::move(b));
    }
    return autoloopFile(banks, loops);
}

// ----- venue file -----

// A GUID told apart by its first byte.
inline Guid guid(uint8_t seed) {
    Guid g{};
    g[0] = seed;
    for (size_t i = 1; i < g.size(); ++i) g[i] = static_cast<uint8_t>(0x40 + 7 * i + seed);
    return g;
}

// The braced text of a GUID whose file bytes are `g` (the first three groups
// are stored byte-reversed).
inline std::string guidText(const Guid& g) {
    const uint8_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    static const char* hex = "0123456789ABCDEF";
    std::string text = "{";
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += hex[g[order[i]] >> 4];
        text += hex[g[order[i]] & 15];
    }
    return text + "}";
}

// The venue record: u32 4, GUID, u32 1, the name, u32 15, 2, 1.
inline Bytes& venueHeader(Bytes& b, const Guid& g, std::u16string_view name) {
    return b.u32(4).raw(g).u32(1).utf16(name).u32(15).u32(2).u32(1);
}

struct Light {
    uint32_t category;
    uint32_t group;  // 0: in no group
};

// A fixture head of t = names.size() fixture strings numbered from u, then the light data.
inline Bytes& fixture(Bytes& b, const std::vector<std::u16string>& names, const Light& light,
                      uint32_t u = 0x80000010u) {
    const auto t = static_cast<uint32_t>(names.size());
    b.u32(u).zeros(4).u32(7).u32(t).u32(0u - t);
    for (uint32_t k = 0; k < t; ++k) b.u32(u + k + 1).zeros(12).utf16(names[k]);
    const size_t e = b.size();
    b.zeros(207).u32(0).zeros(4).u32(light.category).u32(light.group);
    return b.padTo(e + 223);
}

// A look record: header, name, 12 bytes (zero unless `data`).
inline Bytes& look(Bytes& b, std::u16string_view name, bool data = false) {
    b.raw({0x05, 0, 0, 0, 0x01, 0, 0, 0}).utf16(name);
    return data ? b.raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) : b.zeros(12);
}

// Look names: an absent name writes the look's own number (an unnamed slot).
using Looks = std::vector<std::optional<std::u16string>>;

inline std::u16string lookName(const Looks& looks, size_t k) {
    return k < looks.size() && looks[k] ? *looks[k] : u16(std::to_string(k + 1));
}

inline Bytes& bank1List(Bytes& b, const Guid& g, const Looks& looks) {
    b.raw(g).u32(1).u32(32);
    for (size_t k = 0; k < 32; ++k) look(b, lookName(looks, k));
    return b;
}

// The look bank names, then the Banks 2–4 list.
inline Bytes& banks2to4List(Bytes& b, const Guid& g, const Looks& looks, const std::vector<std::u16string>& bankNames) {
    b.u8(static_cast<uint8_t>(bankNames.size()));
    for (const auto& name : bankNames) b.u32(1).utf16(name);
    b.u32(4).raw(g).u32(2);
    for (size_t k = 32; k < 128; ++k) look(b, lookName(looks, k));
    return b;
}

// A position name record followed by its GUID.
inline Bytes& position(Bytes& b, std::u16string_view name, const Guid& g) {
    return b.u32(1).utf16(name).zeros(4).raw(g);
}

struct VenueSpec {
    Guid guid;
    std::u16string name;
    std::vector<Light> lights;  // one single-fixture head each
    Looks looks;                // 128 entries or fewer
    std::vector<std::u16string> lookBanks;
    std::vector<std::pair<std::u16string, Guid>> positions;
};

// A venue file: the signature, then each venue's record, fixtures, look lists
// and positions. The first venue's GUID lands at bytes 28 to 43.
inline std::vector<uint8_t> venueFile(const std::vector<VenueSpec>& venues) {
    Bytes b;
    b.raw({0xAA, 0xAA, 0x09, 0x55}).zeros(20);
    for (const auto& v : venues) {
        venueHeader(b, v.guid, v.name).zeros(8);
        uint32_t n = 1;
        for (const auto& light : v.lights) fixture(b, {u16("Fixture " + std::to_string(n++))}, light);
        bank1List(b, v.guid, v.looks).zeros(8);
        banks2to4List(b, v.guid, v.looks, v.lookBanks).zeros(8);
        for (const auto& [name, g] : v.positions) position(b, name, g).zeros(4);
    }
    return b.data;
}

// ----- palette file -----

struct Palette {
    std::array<std::array<uint8_t, 4>, 9> colors{};  // blue, green, red, fourth byte
    uint64_t effect = 3;
    double rate = 0.5;
    double size = 0.25;
    std::vector<std::string> positionGuids = std::vector<std::string>(9);
};

inline std::string colourControl(int j) { return "SoundSwitch.Controls.ColourOverride" + std::to_string(j); }

inline Bytes& intNine(Bytes& b) { return b.tagInt(9); }

inline std::vector<uint8_t> paletteFile(const Palette& p) {
    Bytes b;
    b.raw({0xEF, 0xBE, 0xAD, 0xDE}).zeros(4);
    for (int j = 0; j < 9; ++j) b.tagString(colourControl(j)).raw(p.colors[j]);
    b.zeros(4).u64(p.effect).f64(p.rate).f64(p.size);
    intNine(b);
    for (const auto& g : p.positionGuids) b.tagString(g);
    return b.zeros(4).data;
}

// ----- per-control settings files (written by the settings-file serialiser) -----

inline SettingsFile::Entry entry(std::string_view control, std::array<uint8_t, 4> rgba, uint8_t mode = 0) {
    return {std::string(SoundSwitchName::prefix) + std::string(control), rgba, mode};
}

inline std::vector<uint8_t> settingsFile(std::vector<SettingsFile::Entry> entries) {
    SettingsFile file;
    file.header = {0x02, 0x00};
    file.entries = std::move(entries);
    return file.serialized();
}

// ----- files on disk -----

inline void write(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh empty folder under the system's temp folder, removed on destruction.
class TempFolder {
public:
    explicit TempFolder(std::string_view name = "ostrel-readers") {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return root; }

private:
    std::filesystem::path root;
};

inline void write(const std::filesystem::path& path, const Bytes& bytes) {
    write(path, std::span<const uint8_t>(bytes.data));
}

// A whole project: 4 x 32 autoloops; two venues ("Club" and "Hall") with 128
// looks each, `fixtures` single-fixture lights each and nine positions; a
// palette naming seven of them; both settings files with a colour and a mode
// for every pad, and one more ".dat" file that is no settings file.
inline void writeProject(const std::filesystem::path& folder, size_t fixtures) {
    write(folder / "SoundSwitchAutoLoops.bin", fullAutoloopFile());

    const std::u16string venueNames[2] = {u"Club", u"Hall"};
    std::vector<VenueSpec> venues;
    Palette palette;
    for (uint8_t v = 0; v < 2; ++v) {
        VenueSpec venue{guid(static_cast<uint8_t>(v + 1)), venueNames[v], {}, {}, {u"Warm", u"Peak", u"Close"}, {}};
        const uint32_t codes[] = {1, 2, 5, 8, 15, 99};
        for (size_t k = 0; k < fixtures; ++k)
            venue.lights.push_back({codes[(k + v) % 6], static_cast<uint32_t>(k % 5)});
        for (size_t k = 0; k < 128; ++k) {
            if (k % 10 == 9)
                venue.looks.emplace_back();
            else
                venue.looks.push_back(venueNames[v] + u" look " + u16(std::to_string(k + 1)));
        }
        for (uint8_t k = 0; k < 9; ++k) {
            const Guid g = guid(static_cast<uint8_t>(8 + 9 * v + k));
            venue.positions.emplace_back(venueNames[v] + u" spot " + u16(std::to_string(k + 1)), g);
            if (v == 0 && k < 7) palette.positionGuids[k] = guidText(g);
        }
        venues.push_back(std::move(venue));
    }
    write(folder / "SoundSwitchVenues.bin", venueFile(venues));

    for (uint8_t j = 0; j < 9; ++j)
        palette.colors[j] = {static_cast<uint8_t>(16 * j), 0x80, static_cast<uint8_t>(255 - j), 0xFF};
    write(folder / "recordable/01bede4d8ea57b3b58574d71826dc1f5.dat", paletteFile(palette));

    std::vector<SettingsFile::Entry> first;
    std::vector<SettingsFile::Entry> second;
    for (uint8_t n = 0; n < 128; ++n) {
        first.push_back(
            entry("AutoLoopsPlayAutoloop" + std::to_string(n), {n, static_cast<uint8_t>(n / 2), 0x40, 0xFF}));
        second.push_back(entry("StaticOverride" + std::to_string(n),
                               {0x10, n, static_cast<uint8_t>(n % 3 ? 0x22 : 0), 0xFF}, static_cast<uint8_t>(n % 2)));
    }
    for (uint8_t j = 0; j < 9; ++j) first.push_back(entry("ColourOverride" + std::to_string(j), {1, 2, 3, 0xFF}, 1));
    first.push_back(entry("StrobeOverride", {0, 0, 0, 0}, 0));
    first.push_back(entry("BlackoutOverride", {0, 0, 0, 0}, 1));
    write(folder / "recordable/f87a4dfc2a52298e7e4f71fa8a89395a.dat", settingsFile(first));
    write(folder / "recordable/fd852d1031114df1c6fcd630a41553d3.dat", settingsFile(second));
    write(folder / "recordable/0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a.dat", Bytes().raw({0xEF, 0xBE, 0xAD, 0xDE, 1, 0, 1}));
}

}  // namespace Fixture
