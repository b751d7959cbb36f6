/*
 * Works out what giving the chosen devices the installer's mappings would do to a project, and
 * writes nothing to disk. Planning finds the one mappings file in the "recordable" folder,
 * compares each chosen device's record with the wanted list, and assembles the new file's bytes in
 * memory, passing on the stored bytes of records nobody asked for. The plan carries those bytes
 * with a mark of the file as read, or no bytes when nothing would change. Separately, a stamp
 * describes the folder's ".dat" files from their status alone, without opening them. The small
 * text functions at the end word addresses and controls for display.
 */
#include "mappings/MappingInstaller.h"
#include "mappings/MappingInstallerFiles.h"

#include "mappings/ByteCodec.h"
#include "mappings/MIDIMap.h"
#include "mappings/SoundSwitchName.h"
#include "platform/Text.h"
#include "system/FileContents.h"
#include "system/FolderEntries.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

namespace MappingInstaller {
namespace {

using Address = AddressBytes;

// A record of the new file: one of the file as read, kept as its bytes until
// a requested name changes it, or a new one.
struct WorkingRecord {
    std::string key;  // the name, NFC
    // A view into the bytes of the mappings file as read, which must outlive it. Empty for a new
    // record, which has `changed` set from the start.
    std::span<const std::uint8_t> stored;
    // Once set, this is serialised into the new file in place of `stored`.
    std::optional<MappingFile::Device> changed;
};

// Compares the wanted mappings with one device record's and fills its plan.
DevicePlan planDevice(const std::string& name, const MappingFile::Device& record,
                      const std::map<Address, std::string>& wanted) {
    std::map<Address, std::string> existing;  // the first control of each address wins
    for (const MappingFile::Mapping& mapping : record.mappings) existing.emplace(mapping.address, mapping.control);

    DevicePlan device{
        name, true, static_cast<std::int64_t>(existing.size()), 0, static_cast<std::int64_t>(wanted.size()), {}};
    // A control counts as dropped both when its address is not wanted and when the address is
    // wanted for another control. With A→x, B→y, C→z in the record and A→x, B→w wanted, one is
    // already right and two are dropped.
    for (const auto& [address, control] : existing) {  // in address order
        const auto want = wanted.find(address);
        if (want != wanted.end() && Platform::Text::equal(want->second, control)) {
            ++device.alreadyRight;
        } else {
            device.dropped.push_back(describe(address) + " → " + shortName(control));
        }
    }
    return device;
}

}  // namespace

std::vector<MappingFile::Mapping> ostrelPadMappings() {
    std::vector<MappingFile::Mapping> mappings;
    for (const SoundSwitchMapping& entry : MIDIMap::soundSwitchMappings()) {
        // The address holds the channel less one in a single byte, so 1 to 256 becomes 0 to 255;
        // anything else would wrap round to a wrong channel.
        if (entry.channel < 1 || entry.channel > 256) throw std::logic_error("MIDI channel out of range");
        const bool note = entry.message.kind == SoundSwitchMapping::Message::Kind::note;
        // The address is kind, number and zero-based channel. The last field runs opposite to the
        // kind byte: note 36 on channel 1 gives {0, 36, 0} with 1 at the end, a CC has kind 1 with
        // 0 at the end.
        mappings.push_back({{static_cast<std::uint8_t>(note ? 0 : 1), entry.message.number,
                             static_cast<std::uint8_t>(entry.channel - 1)},
                            std::string(SoundSwitchName::prefix) + entry.control,
                            static_cast<std::uint8_t>(note ? 1 : 0)});
    }
    return mappings;
}

Plan plan(const fs::path& project, const std::vector<std::string>& devices) {
    const fs::path recordable = project / "recordable";
    std::vector<std::pair<std::string, std::string>> names;  // (NFC key, name)
    // The move is only a cast here: the string is emptied inside emplace_back, after its key has
    // been computed.
    for (std::string& name : Files::datFiles(recordable))
        names.emplace_back(Platform::Text::nfc(name), std::move(name));
    // Folder listings come in no fixed order; sorting keeps the plan's file lists the same from
    // run to run.
    std::sort(names.begin(), names.end());

    // Only the first mappings file found is kept: with more, the plan fails.
    std::optional<Files::FoundMappings> first;
    std::int64_t foundCount = 0;
    std::vector<std::string> otherFiles;
    std::vector<std::string> unknown;
    for (const auto& [key, name] : names) {
        bool damaged = false;
        std::optional<Files::FoundMappings> file = Files::readIfMappings(recordable / name, damaged);
        // A damaged file lands in both lists. Beside one good mappings file it is merely another
        // file and does not stop the plan.
        if (!file) otherFiles.push_back(name);
        if (damaged) unknown.push_back(name);
        if (file && ++foundCount == 1) first = std::move(file);
    }
    if (foundCount != 1) {
        if (foundCount == 0 && !unknown.empty()) throw InstallerError::unknownFiles(unknown);
        throw InstallerError::mappingsFile(foundCount);
    }
    // The working records below point into these bytes, so `first` must stay put until the new
    // file is assembled.
    const Files::FoundMappings& current = *first;

    std::vector<MappingFile::Mapping> wantedList = ostrelPadMappings();
    std::map<Address, std::string> wanted;
    for (const MappingFile::Mapping& mapping : wantedList) wanted.emplace(mapping.address, mapping.control);

    std::vector<WorkingRecord> working;
    for (const MappingFileRecords::Record& record : current.file.records)
        working.push_back({Platform::Text::nfc(record.name), current.record(record), std::nullopt});

    std::vector<DevicePlan> plans;
    for (const std::string& name : devices) {
        const std::string key = Platform::Text::nfc(name);
        // Records added by earlier turns of this loop are counted too, so a new device named
        // twice, even in another Unicode form, gets one record.
        const auto count = std::ranges::count(working, key, &WorkingRecord::key);
        if (count > 1) throw InstallerError::duplicateDevice(name);
        if (count == 1) {
            WorkingRecord& record = *std::ranges::find(working, key, &WorkingRecord::key);
            // Parsed on the first request only. A new record never gets here with its empty
            // `stored`, as it already has `changed`.
            if (!record.changed) record.changed = MappingFile::Device::parse(record.stored);
            // Must come before setMappings, since it compares the mappings the record held until
            // now.
            plans.push_back(planDevice(name, *record.changed, wanted));
            record.changed->setMappings(wantedList);
        } else {
            plans.push_back(DevicePlan{name, false, 0, 0, static_cast<std::int64_t>(wantedList.size()), {}});
            working.push_back({key, {}, MappingFile::Device{name, 1, {0, 0, 0, 0}, wantedList, 0}});
        }
    }

    // A file this app could not read back could not be undone either. (No
    // record holds too many mappings: each holds the installer's or those
    // read from a file.)
    if (std::ssize(working) > MappingFile::maximumDevices) throw InstallerError::tooManyDevices(std::ssize(working));

    // The new file: the records that stay as they were, as read (each
    // serialises back to its bytes), and the changed ones written anew.
    std::vector<std::vector<std::uint8_t>> rewritten(working.size());
    // These spans point into `rewritten`, which has its full size before the loop and so never
    // moves its elements. The order is the file's own, with new devices last.
    std::vector<std::span<const std::uint8_t>> records;
    for (std::size_t i = 0; i < working.size(); ++i) {
        if (working[i].changed) rewritten[i] = working[i].changed->serialized();
        records.push_back(working[i].changed ? std::span<const std::uint8_t>(rewritten[i]) : working[i].stored);
    }
    std::optional<std::vector<std::uint8_t>> newData = MappingFile::assembled(current.file.header, records);
    // Requested devices that already serialise to the same bytes leave nothing to write.
    if (*newData == current.bytes) newData.reset();
    // What a write of the new data must find in place (only then is it worth a pass over the file).
    const FileMark read = newData ? current.mark() : FileMark{};

    // Taken from the file as read: new devices are not listed, and cleared records are left out
    // here though they stay in the new file.
    std::vector<std::string> allDevices;
    for (const MappingFileRecords::Record& record : current.file.records) {
        if (!record.cleared) allDevices.push_back(record.name);
    }

    const auto mappingCount = static_cast<std::int64_t>(wantedList.size());
    return Plan{project,
                recordable,
                current.url.filename().string(),
                std::move(otherFiles),
                std::move(allDevices),
                std::move(plans),
                MIDIMap::unnamedControls(),
                mappingCount,
                current.url,
                std::move(wantedList),
                std::move(newData),
                read};
}

RecordableStamp recordableStamp(const fs::path& project) {
    const fs::path recordable = project / "recordable";
    RecordableStamp stamp;
    std::error_code error;
    std::vector<std::string> names = System::folderEntryNames(recordable, error);
    if (error) {
        // A folder that cannot be listed is recorded in the stamp, not thrown.
        stamp.listError = error.value();
        return stamp;
    }
    std::sort(names.begin(), names.end());
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // One second ago, in nanoseconds. A file touched since then could be written again and still
    // show the same time where a file system keeps coarse times. At 100 s and 5 ns the limit is
    // 99000000005, and a file stamped exactly that is still unsettled.
    const std::int64_t settledBefore = std::int64_t{now.tv_sec - 1} * 1000000000 + now.tv_nsec;
    for (std::string& name : names) {
        if (fs::path(name).extension() != ".dat") continue;
        RecordableStamp::File file{std::move(name)};
        struct stat info {};
        // Follows links, so a link is stamped with its target's status, and one leading nowhere
        // keeps its error instead.
        if (::stat((recordable / file.name).c_str(), &info) != 0) {
            file.error = errno;
        } else {
            file.device = info.st_dev;
            file.inode = info.st_ino;
            file.mode = info.st_mode;
            file.size = static_cast<std::uint64_t>(info.st_size);
            file.modified = std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
            file.changed = std::int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec;
            // The change time counts as well, because a program can set the modification time
            // back. One recent file unsettles the whole stamp.
            if (std::max(file.modified, file.changed) >= settledBefore) stamp.settled = false;
        }
        stamp.files.push_back(std::move(file));
    }
    return stamp;
}

std::uint64_t RecordableStamp::bytes() const {
    std::uint64_t total = 0;
    for (const File& file : files) total += file.size;
    return total;
}

// For example, {1, 7, 0} becomes "CC 7 ch1" and {2, 5, 9} becomes "type 2 5 ch10".
std::string describe(const AddressBytes& address) {
    const std::string kind = address[0] == 0 ? "note" : address[0] == 1 ? "CC" : "type " + std::to_string(address[0]);
    return kind + " " + std::to_string(address[1]) + " ch" + std::to_string(address[2] + 1);
}

std::string shortName(const std::string& control) {
    if (control.starts_with(SoundSwitchName::prefix)) return control.substr(SoundSwitchName::prefix.size());
    return control;
}

// Groups controls that differ only in a trailing number: Pad1, Pad2 and Blackout give "Blackout,
// Pad ×2".
std::string summarize(const std::vector<std::string>& controls) {
    std::map<std::string, int> counts;  // NFC keys sort by code point
    for (const std::string& control : controls) {
        std::string key = Platform::Text::nfc(shortName(control));
        // Drop trailing numeric characters (any Unicode number, not only 0-9).
        int32_t end = static_cast<int32_t>(key.size());
        while (end > 0) {
            // U8_PREV steps this copy back over one whole character, so `end` still lies behind
            // that character if it turns out not to be a number.
            int32_t before = end;
            UChar32 c = 0;
            U8_PREV(reinterpret_cast<const uint8_t*>(key.data()), 0, before, c);
            const int8_t type = u_charType(c);
            if (type != U_DECIMAL_DIGIT_NUMBER && type != U_LETTER_NUMBER && type != U_OTHER_NUMBER) break;
            end = before;
        }
        key.resize(static_cast<std::size_t>(end));
        ++counts[key];
    }
    std::string tally;
    for (const auto& [key, count] : counts) {
        if (!tally.empty()) tally += ", ";
        tally += count == 1 ? key : key + " ×" + std::to_string(count);
    }
    return tally;
}

}  // namespace MappingInstaller
