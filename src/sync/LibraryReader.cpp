/*
 * Gathers a project's files into one library, stage by stage: autoloops, venues with static looks,
 * control settings, then the palette. Failures after the autoloops are caught within their stage,
 * so later stages still run. The parsed venue file is shared: it supplies the looks, the names of
 * the palette's positions, the group lights and the venue name. Between stages the stop token is
 * checked.
 */
#include "sync/LibraryReader.h"

#include "sync/AutoloopFile.h"
#include "sync/PaletteSettings.h"
#include "sync/ReadError.h"
#include "sync/ReadStop.h"
#include "sync/RegularFile.h"
#include "sync/StaticLooks.h"
#include "sync/VenueFile.h"

namespace LibraryReader {

namespace {

// The last path component without its extension ("Club.ssproj" -> "Club").
std::string projectName(const std::filesystem::path& project) {
    // A path that ends in a separator has an empty filename, so the name is then taken from its
    // parent path. stem() drops only the last extension: "My.Club.ssproj" gives "My.Club".
    const std::filesystem::path last = project.has_filename() ? project.filename() : project.parent_path().filename();
    return last.stem().string();
}

}  // namespace

Result read(const std::filesystem::path& project, std::optional<int64_t> venueIndex, std::stop_token stop) {
    Result result;
    SoundSwitchLibrary& library = result.library;

    // Autoloops: the one part that must be there.
    const AutoloopFile main(RegularFile::read(project, watchedFiles[0], stop));
    // The second autoloop file may be missing; autoloops() then gets an empty optional.
    std::optional<AutoloopFile> extended;
    if (const auto bytes = RegularFile::readIfPresent(project, watchedFiles[1], stop)) extended.emplace(*bytes);
    auto loops = autoloops(main, extended);
    library.autoloopBanks = std::move(loops.banks);
    library.autoloops = std::move(loops.names);
    ReadStop::check(stop);

    // Venue file: a missing one reads as empty.
    bool venueFileMissing = false;
    // Bytes left empty by a failed read still build a VenueFile, so the code below can use it
    // without a test. The flag keeps the failure apart from a file that was read.
    RegularFile::Bytes venueBytes;
    try {
        venueBytes = RegularFile::read(project, watchedFiles[2], stop);
    } catch (const ReadError&) {
        venueFileMissing = true;
    }
    const VenueFile venues(std::move(venueBytes), stop);
    const bool venuesFound = venues.venuesFound();
    const auto venueCount = static_cast<int64_t>(venues.venues.size());
    // An index that is absent or out of range falls back to venue 0 for group lights and venue
    // name, but the looks are then read without a GUID. With two venues, index 5 does this.
    const bool selected = venueIndex && venuesFound && *venueIndex >= 0 && *venueIndex < venueCount;
    const int64_t workingIndex = selected ? *venueIndex : 0;

    if (venueFileMissing) {
        result.lookError = "SoundSwitchVenues.bin not readable";
    } else {
        try {
            std::optional<std::array<uint8_t, 16>> guid;
            if (selected) guid = venues.venues[static_cast<size_t>(workingIndex)].guid;
            library.looks = readLooks(venues.bytes, venues.lookRecords, guid);
            library.lookBanks = readLookBankNames(venues.bytes, venues.bankAnchorCounts);
        } catch (const ReadError& e) {
            result.lookError = e.description();
        }
    }
    ReadStop::check(stop);

    // Pad colours and modes are optional extras: any failure just leaves them
    // out. The palette file is among the files read here.
    std::optional<System::FileBytes> paletteBytes;
    // Stays empty when the reading throws, and the colours and modes at the end are then all left
    // absent.
    std::optional<ControlSettings> settings;
    try {
        settings = readControlSettings(project, &paletteBytes, stop);
    } catch (const ReadError&) {
    }
    ReadStop::check(stop);

    // Palette: colour overrides, movement, and the positions' names by GUID.
    try {
        // The palette file is read again only if the settings stage left no bytes. The buffer is
        // declared out here so that it outlives the span passed to readPalette().
        RegularFile::Bytes readAgain;
        if (!paletteBytes) readAgain = RegularFile::read(project, paletteFile, stop);
        Palette palette = readPalette(paletteBytes ? std::span<const uint8_t>(*paletteBytes) : readAgain, stop);
        // Colours and movement are stored before the positions are looked up, so an unknown
        // position does not cost them.
        library.colorOverrides = std::move(palette.colors);
        library.movement = palette.movement;
        // All nine looked up in one pass; the first GUID without a name is the error.
        ReadStop::check(stop);
        SoundSwitchLibrary::OptionalTexts positions = venues.positionNames(palette.positionGUIDs);
        for (size_t k = 0; k < positions.size(); ++k) {
            const std::string& guid = palette.positionGUIDs[k];
            // An empty GUID is no error and its place stays in the list. One GUID without a name
            // leaves the whole positions field absent, as the list is stored only after this loop.
            if (!guid.empty() && !positions[k])
                throw ReadError("position " + guid + " not found in SoundSwitchVenues.bin");
        }
        library.positions = std::move(positions);
    } catch (const ReadError& e) {
        result.overrideError = e.description();
    }

    library.project = projectName(project);

    if (venuesFound) {
        const Venue& venue = venues.venues[static_cast<size_t>(workingIndex)];
        // Groups without a single light are treated as no group data.
        if (auto groups = venues.groupLights(venue); groups && groups->lights >= 1)
            library.groupLights = std::vector<std::vector<int64_t>>(std::make_move_iterator(groups->groups.begin()),
                                                                    std::make_move_iterator(groups->groups.end()));
        // The venue is named only when there are several; an unnamed one is numbered from 1, so
        // index 1 gives "Venue 2".
        if (venueCount >= 2)
            library.venue = venue.name.empty() ? "Venue " + std::to_string(workingIndex + 1) : venue.name;
    }

    if (settings) {
        library.autoloopColors = std::move(settings->autoloops);
        library.lookColors = std::move(settings->looks);
        library.buttonModes = std::move(settings->modes);
    }
    return result;
}

}  // namespace LibraryReader
