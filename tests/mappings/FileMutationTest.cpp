// Random mutations of well-formed mappings and settings files, with a fixed
// seed and a fixed number of rounds: no crash, no sanitizer report, and every
// mutant that parses round-trips. The codec is compiled into this program with
// AddressSanitizer and UndefinedBehaviorSanitizer.
#include "mappings/ByteCodec.h"
#include "mappings/MappingFile.h"
#include "mappings/RoundTripCheck.h"
#include "mappings/SettingsFile.h"
#include "mappings/SoundSwitchName.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes mappingsSeed() {
    const std::string prefix(SoundSwitchName::prefix);
    MappingFile file;
    file.header = {0x01, 0x00, 0x01};
    file.devices.push_back(
        {.name = "Ostrel Pad",
         .mappings = {{{0, 68, 15}, prefix + "StrobeOverride", 1}, {{1, 7, 15}, prefix + "MovementOverrideRate", 0}}});
    file.devices.push_back({.name = "Old é", .first = 0, .mappings = {}, .last = 3});
    file.devices.push_back({.name = "Empty", .first = 5, .reserved = {1, 2, 3, 4}, .mappings = {}, .last = -1});
    return file.serialized();
}

Bytes settingsSeed() {
    const std::string prefix(SoundSwitchName::prefix);
    SettingsFile file;
    file.header = {0x02, 0x00};
    file.entries = {{prefix + "StaticOverride0", {0xFF, 0, 0, 0xFF}, 1}, {prefix + "ColourOverride2", {1, 2, 3, 4}, 0}};
    return file.serialized();
}

// One random edit: the kinds a damaged or foreign file shows.
void mutate(Bytes& data, std::mt19937& random) {
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    constexpr std::uint8_t interesting[] = {0x00, 0x01, 0x03, 0x05, 0x06, 0x07, 0x08, 0x38, 0x7F, 0x80, 0xC3, 0xFF};
    const std::size_t at = data.empty() ? 0 : pick(data.size());
    switch (pick(6)) {
    case 0:
        if (!data.empty()) data[at] ^= static_cast<std::uint8_t>(1u << pick(8));
        break;
    case 1:
        if (!data.empty()) data[at] = interesting[pick(std::size(interesting))];
        break;
    case 2:
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), interesting[pick(std::size(interesting))]);
        break;
    case 3:
        if (!data.empty()) data.erase(data.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    case 4: data.resize(at); break;
    default: {  // copy a run of bytes elsewhere, as a repeated record would
        if (data.empty()) break;
        const std::size_t length = 1 + pick(std::min<std::size_t>(32, data.size() - at));
        const Bytes run(data.begin() + static_cast<std::ptrdiff_t>(at),
                        data.begin() + static_cast<std::ptrdiff_t>(at + length));
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(pick(data.size() + 1)), run.begin(), run.end());
    }
    }
}

template <typename File>
void mutateAndCheck(const Bytes& seed, std::uint32_t randomSeed) {
    std::mt19937 random(randomSeed);
    int parsed = 0;
    for (int round = 0; round < 10000; ++round) {
        Bytes data = seed;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < edits; ++i) mutate(data, random);
        const std::string fault = roundTripFault<File>(data);
        ASSERT_EQ(fault, "") << "round " << round;
        try {
            File file(data);
            ++parsed;
        } catch (const FormatError&) {
        }
    }
    // The mutants must reach the success path too, not only the errors.
    EXPECT_GT(parsed, 100) << parsed;
}

TEST(FileMutation, MappingsFileMutants) {
    ASSERT_EQ(roundTripFault<MappingFile>(mappingsSeed()), "");
    mutateAndCheck<MappingFile>(mappingsSeed(), 20240611);
}

TEST(FileMutation, SettingsFileMutants) {
    ASSERT_EQ(roundTripFault<SettingsFile>(settingsSeed()), "");
    mutateAndCheck<SettingsFile>(settingsSeed(), 7);
}

}  // namespace
