#include "mappings/MappingInstaller.h"
#include "mappings/MappingInstallerFiles.h"

#include "mappings/ByteCodec.h"
#include "platform/Text.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace MappingInstaller {
namespace {

// The file's bytes as they are on disk now; absent when it cannot be read.
std::optional<std::vector<std::uint8_t>> bytesNow(const fs::path& file) {
    try {
        System::FileIdentity identity;
        return Files::readDatFile(file, identity);
    } catch (const InstallerError&) {
        return std::nullopt;
    }
}

// The file as it is on disk now, kept as its bytes and read record by record
// where needed, as in a plan; absent when it cannot be read or parsed.
std::optional<Files::FoundMappings> readBack(const fs::path& file) {
    std::optional<std::vector<std::uint8_t>> bytes = bytesNow(file);
    if (!bytes) return std::nullopt;
    try {
        MappingFileRecords records(*bytes);
        return Files::FoundMappings{file, {}, std::move(*bytes), std::move(records)};
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

// The first record of that name (canonically equivalent spellings count as one).
const MappingFileRecords::Record* firstNamed(const MappingFileRecords& file, const std::string& name) {
    const auto found = std::ranges::find_if(
        file.records, [&](const MappingFileRecords::Record& record) { return Platform::Text::equal(record.name, name); });
    return found == file.records.end() ? nullptr : &*found;
}

void write(const fs::path& file, std::span<const std::uint8_t> bytes, const FileMark& read, const fs::path& backup,
           InstallerError (*changed)(fs::path)) {
    try {
        Files::replaceFile(file, bytes, read);
    } catch (const Files::ChangedSinceRead&) {
        throw changed(backup);
    } catch (const std::exception& error) {
        throw InstallerError::writeFailed(Files::errorText(error), backup);
    }
}

// A backup is read where it lies: a backup folder or a recordable folder
// that is a link would have the restore read whatever it leads to.
void refuseLinks(const Backup& backup) {
    std::error_code noStatus;
    const std::string name = backup.url.filename().string();
    if (fs::is_symlink(fs::symlink_status(backup.url, noStatus))) throw InstallerError::linkedBackup(name, false);
    if (fs::is_symlink(fs::symlink_status(backup.url / "recordable", noStatus)))
        throw InstallerError::linkedBackup(name, true);
}

}  // namespace

fs::path apply(const Plan& plan, const Environment& env) {
    if (env.processes->soundSwitchIsRunning()) throw InstallerError::soundSwitchRunning();
    const fs::path backup = makeBackup(plan.project, env);
    // SoundSwitch may have been opened while the backup was made.
    if (env.processes->soundSwitchIsRunning()) throw InstallerError::soundSwitchRunning();
    if (plan.newMappingData)
        write(plan.mappingsURL, *plan.newMappingData, plan.mappingsRead, backup, InstallerError::changedWhileInstalling);

    const std::optional<Files::FoundMappings> written = readBack(plan.mappingsURL);
    if (!written) throw InstallerError::verifyFailed(backup);
    for (const DevicePlan& device : plan.devices) {
        const MappingFileRecords::Record* record = firstNamed(written->file, device.name);
        if (!record || MappingFile::Device::parse(written->record(*record)).mappings != plan.newMappings) {
            throw InstallerError::verifyFailed(backup);
        }
    }
    return backup;
}

fs::path restore(const Backup& backup, const fs::path& project, const std::vector<std::string>& devices,
                 const Environment& env) {
    if (env.processes->soundSwitchIsRunning()) throw InstallerError::soundSwitchRunning();
    if (!backup.belongs(project)) throw InstallerError::wrongProject(backup.url.filename().string());
    refuseLinks(backup);

    // Of the backup only the records asked for are kept (each the bytes it
    // holds them as), so that its file and the project's are never held at once.
    struct Saved {
        std::string key;  // the name, NFC
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Saved> saved;
    bool backupHasMappings = false;
    if (std::optional<Files::FoundMappings> file =
            Files::readMappings(backup.url / "recordable", Files::Links::passedOver)) {
        backupHasMappings = true;
        for (const std::string& name : devices) {
            if (const MappingFileRecords::Record* record = firstNamed(file->file, name)) {
                const std::span<const std::uint8_t> bytes = file->record(*record);
                saved.push_back({Platform::Text::nfc(name), {bytes.begin(), bytes.end()}});
            }
        }
    }
    std::optional<Files::FoundMappings> current = Files::readMappings(project / "recordable", Files::Links::read);
    if (!backupHasMappings) throw InstallerError::emptyBackup(backup.url.filename().string());
    if (!current) throw InstallerError::mappingsFile(0);

    // The new file's records: those of the project's file as it holds them,
    // with the requested ones put back, removed or added.
    struct Working {
        std::string key;  // the name, NFC
        std::span<const std::uint8_t> bytes;
    };
    std::vector<Working> working;
    for (const MappingFileRecords::Record& record : current->file.records)
        working.push_back({Platform::Text::nfc(record.name), current->record(record)});
    const std::vector<MappingFile::Mapping> installed = ostrelPadMappings();
    for (const std::string& name : devices) {
        const std::string key = Platform::Text::nfc(name);
        const auto savedRecord = std::ranges::find(saved, key, &Saved::key);
        const bool hasSaved = savedRecord != saved.end();
        const auto record = std::ranges::find(working, key, &Working::key);
        if (record != working.end()) {
            if (hasSaved) {
                record->bytes = savedRecord->bytes;
            } else if (MappingFile::Device::parse(record->bytes).mappings == installed) {
                working.erase(record);  // only ever held what an install wrote
            }
        } else if (hasSaved) {
            working.push_back({key, savedRecord->bytes});
        }
    }
    // As in a plan: never write a file that could not be read back.
    if (std::ssize(working) > MappingFile::maximumDevices) throw InstallerError::tooManyDevices(std::ssize(working));
    std::vector<std::span<const std::uint8_t>> records;
    for (const Working& record : working) records.push_back(record.bytes);
    const std::vector<std::uint8_t> newFile = MappingFile::assembled(current->file.header, records);
    // The project's file serialises back to its bytes, or it would not have been read.
    const bool needsWrite = !std::ranges::equal(newFile, current->bytes);
    const FileMark read = needsWrite ? current->mark() : FileMark{};
    const fs::path mappings = current->url;
    // Neither file is needed any more: both go before the read-back reads the file again.
    working.clear();
    saved.clear();
    current.reset();

    const fs::path fresh = makeBackup(project, env);
    if (env.processes->soundSwitchIsRunning()) throw InstallerError::soundSwitchRunning();
    if (needsWrite) write(mappings, newFile, read, fresh, InstallerError::changedWhileRestoring);

    // Read back, the file holds exactly the new file's bytes.
    if (bytesNow(mappings) != newFile) throw InstallerError::verifyFailed(fresh);
    return fresh;
}

}  // namespace MappingInstaller
