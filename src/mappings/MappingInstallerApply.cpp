#include "mappings/MappingInstaller.h"
#include "mappings/MappingInstallerFiles.h"

#include "mappings/ByteCodec.h"
#include "platform/Text.h"
#include "system/FileContents.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace MappingInstaller {
namespace {

// The file as it is on disk now, parsed; absent when it cannot be read or parsed.
std::optional<MappingFile> readBack(const fs::path& file) {
    const std::optional<std::string> bytes = System::readRegularFile(file);
    if (!bytes) return std::nullopt;
    try {
        return MappingFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

std::vector<MappingFile::Device>::iterator firstNamed(std::vector<MappingFile::Device>& devices,
                                                      const std::string& name) {
    return std::find_if(devices.begin(), devices.end(),
                        [&](const MappingFile::Device& device) { return Platform::Text::equal(device.name, name); });
}

void write(const fs::path& file, const std::vector<std::uint8_t>& bytes, const fs::path& backup) {
    try {
        Files::replaceFile(file, bytes);
    } catch (const std::exception& error) {
        throw InstallerError::writeFailed(Files::errorText(error), backup);
    }
}

}  // namespace

fs::path apply(const Plan& plan, const Environment& env) {
    if (env.processes->soundSwitchIsRunning()) throw InstallerError::soundSwitchRunning();
    const fs::path backup = makeBackup(plan.project, env);
    // SoundSwitch may have been opened while the backup was made.
    if (env.processes->soundSwitchIsRunning()) throw InstallerError::soundSwitchRunning();
    if (plan.newMappingData) write(plan.mappingsURL, *plan.newMappingData, backup);

    std::optional<MappingFile> written = readBack(plan.mappingsURL);
    if (!written) throw InstallerError::verifyFailed(backup);
    for (const DevicePlan& device : plan.devices) {
        const auto record = firstNamed(written->devices, device.name);
        if (record == written->devices.end() || record->mappings != plan.newMappings) {
            throw InstallerError::verifyFailed(backup);
        }
    }
    return backup;
}

fs::path restore(const Backup& backup, const fs::path& project, const std::vector<std::string>& devices,
                 const Environment& env) {
    if (env.processes->soundSwitchIsRunning()) throw InstallerError::soundSwitchRunning();
    if (!backup.belongs(project)) throw InstallerError::wrongProject(backup.url.filename().string());
    std::optional<Files::FoundMappings> saved =
        Files::readMappings(backup.url / "recordable", Files::Links::passedOver);
    std::optional<Files::FoundMappings> current = Files::readMappings(project / "recordable", Files::Links::read);
    if (!saved || !current) throw InstallerError::mappingsFile(0);

    const std::vector<MappingFile::Mapping> installed = ostrelPadMappings();
    MappingFile working = current->file;
    for (const std::string& name : devices) {
        const auto savedRecord = firstNamed(saved->file.devices, name);
        const bool hasSaved = savedRecord != saved->file.devices.end();
        const auto record = firstNamed(working.devices, name);
        if (record != working.devices.end()) {
            if (hasSaved) {
                *record = *savedRecord;
            } else if (record->mappings == installed) {
                working.devices.erase(record);  // only ever held what an install wrote
            }
        } else if (hasSaved) {
            working.devices.push_back(*savedRecord);
        }
    }
    // As in a plan: never write a file that could not be read back.
    if (std::ssize(working.devices) > MappingFile::maximumDevices)
        throw InstallerError::tooManyDevices(std::ssize(working.devices));
    const std::vector<std::uint8_t> newFile = working.serialized();
    const bool needsWrite = newFile != current->file.serialized();

    const fs::path fresh = makeBackup(project, env);
    if (env.processes->soundSwitchIsRunning()) throw InstallerError::soundSwitchRunning();
    if (needsWrite) write(current->url, newFile, fresh);

    const std::optional<MappingFile> written = readBack(current->url);
    if (!written || written->serialized() != newFile) throw InstallerError::verifyFailed(fresh);
    return fresh;
}

}  // namespace MappingInstaller
