// Random mutations of well-formed mappings and settings files, with a fixed
// seed and a fixed number of rounds: no crash, no sanitizer report, and every
// mutant that parses round-trips. The codec is compiled into this program with
// AddressSanitizer and UndefinedBehaviorSanitizer.
#include "mappings/ByteCodec.h"
#include "mappings/ByteMutation.h"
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

template <typename File>
void mutateAndCheck(const Bytes& seed, std::uint32_t randomSeed) {
    std::mt19937 random(randomSeed);
    int parsed = 0;
    for (int round = 0; round < 10000; ++round) {
        const Bytes data = ByteMutation::mutant(seed, random);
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

TEST(FileMutation, MappingsFileMutantsReadRecordByRecord) {
    ASSERT_EQ(recordsFault(mappingsSeed()), "");
    std::mt19937 random(41);
    int roundTrips = 0, changes = 0;
    for (int round = 0; round < 10000; ++round) {
        const Bytes data = ByteMutation::mutant(mappingsSeed(), random);
        ASSERT_EQ(recordsFault(data), "") << "round " << round;
        try {
            ++(MappingFileRecords(data).roundTrips ? roundTrips : changes);
        } catch (const FormatError&) {
        }
    }
    // Both answers to whether the file round-trips are reached.
    EXPECT_GT(roundTrips, 100) << roundTrips;
    EXPECT_GT(changes, 10) << changes;
}

TEST(FileMutation, SettingsFileMutants) {
    ASSERT_EQ(roundTripFault<SettingsFile>(settingsSeed()), "");
    mutateAndCheck<SettingsFile>(settingsSeed(), 7);
}

}  // namespace
