#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Why an install or a restore was refused or failed. what() is the finished
// sentence shown to the user; a failure after the backup names that backup.
class InstallerError : public std::exception {
public:
    enum class Kind {
        unreadable,
        wrongProject,
        linkedBackup,
        emptyBackup,
        formatChanged,
        mappingsFile,
        unknownFiles,
        duplicateDevice,
        tooManyDevices,
        backupFailed,
        writeFailed,
        verifyFailed,
        changedMeanwhile,
        noProject,
        soundSwitchRunning,
    };

    static InstallerError unreadable(const std::filesystem::path& path);
    // Also of the kind unreadable, saying why: the file passes the size limit.
    static InstallerError tooLarge(const std::filesystem::path& path);
    static InstallerError wrongProject(std::string backupName);
    // A backup folder, or its recordable folder, that is a link: a restore
    // would read whatever it leads to.
    static InstallerError linkedBackup(std::string backupName, bool recordable);
    // A backup that holds no mappings file to take records from.
    static InstallerError emptyBackup(std::string backupName);
    static InstallerError formatChanged(std::string fileName);
    static InstallerError mappingsFile(std::int64_t count);
    static InstallerError unknownFiles(std::vector<std::string> fileNames);
    static InstallerError duplicateDevice(std::string deviceName);
    // The new file would hold more device records than a mappings file may
    // and still be read back.
    static InstallerError tooManyDevices(std::int64_t count);
    static InstallerError backupFailed(std::string errorText);
    static InstallerError writeFailed(std::string errorText, std::filesystem::path backup);
    static InstallerError verifyFailed(std::filesystem::path backup);
    // The mappings file is no longer the file, or no longer holds the bytes,
    // that the install or restore read: nothing is written over it.
    static InstallerError changedWhileInstalling(std::filesystem::path backup);
    static InstallerError changedWhileRestoring(std::filesystem::path backup);
    static InstallerError noProject();
    static InstallerError soundSwitchRunning();

    Kind kind() const noexcept { return kind_; }
    // The backup made by the attempt (writeFailed, verifyFailed, changedMeanwhile).
    const std::optional<std::filesystem::path>& backup() const noexcept { return backup_; }
    const char* what() const noexcept override { return description_.c_str(); }
    const std::string& description() const noexcept { return description_; }

private:
    InstallerError(Kind kind, std::string description, std::optional<std::filesystem::path> backup = std::nullopt);

    Kind kind_;
    std::string description_;
    std::optional<std::filesystem::path> backup_;
};
