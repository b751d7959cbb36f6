#pragma once

#include "mappings/InstallerError.h"
#include "mappings/MappingFile.h"
#include "platform/SoundSwitchProcess.h"
#include "system/FileContents.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Installs Ostrel Pad's mappings into the open SoundSwitch project's mappings
// file, backs up what it replaces and restores backups. Everything here is
// synchronous on the calling thread and keeps no state between calls.
namespace MappingInstaller {

// What the installer asks of the machine: whether SoundSwitch runs (it never
// writes while it does), where backups go, and the clock that names them.
struct Environment {
    std::shared_ptr<const Platform::SoundSwitchProcesses> processes;
    std::filesystem::path backupsRoot;
    std::function<std::chrono::system_clock::time_point()> now;
};

// ---- Install plan ----------------------------------------------------------

// The mappings file as a plan or a restore read it: which file it was and a
// digest of its bytes. The write goes only over that file with those bytes;
// anything else came after the read, and writing would lose it.
struct FileMark {
    System::FileIdentity file;
    std::uint64_t size = 0;
    std::array<std::uint8_t, 32> digest{};  // SHA-256
    bool operator==(const FileMark&) const = default;
};

// What an install does to the device record of one MIDI device name.
struct DevicePlan {
    std::string name;                  // as requested
    bool exists = false;               // a record of that name is in the file (cleared ones count)
    std::int64_t currentCount = 0;     // distinct addresses among its mappings
    std::int64_t alreadyRight = 0;     // wanted mappings it already has
    std::int64_t newCount = 0;         // mappings after the install
    std::vector<std::string> dropped;  // "note 60 ch16 → TapBPM", in address order

    std::int64_t changes() const { return newCount - alreadyRight + static_cast<std::int64_t>(dropped.size()); }
};

struct Plan {
    std::filesystem::path project;
    std::filesystem::path recordable;
    std::string mappingsFile;             // its file name
    std::vector<std::string> otherFiles;  // the other ".dat" files, by name
    std::vector<std::string> allDevices;  // the file's device names, cleared ones left out
    std::vector<DevicePlan> devices;      // one per requested name, in that order
    std::vector<std::string> unnamed;
    std::int64_t mappingCount = 0;
    std::filesystem::path mappingsURL;
    std::vector<MappingFile::Mapping> newMappings;
    std::optional<std::vector<std::uint8_t>> newMappingData;  // absent when the file would not change
    FileMark mappingsRead;                                    // the file the new data was made from

    bool needsWrite() const { return newMappingData.has_value(); }
};

// Reads the project's recordable folder and works out what an install for
// these device names would change. Writes nothing. Throws InstallerError.
Plan plan(const std::filesystem::path& project, const std::vector<std::string>& devices);

// What a plan of a project depends on besides the device names, found
// without reading any file: the ".dat" names in recordable and what the
// system says of each (links followed). While the stamp stays the same, a
// plan for the same names comes out the same, so it need not be made again.
// (A file rewritten at its old size within the file system's time
// resolution goes unseen until its next change.)
struct RecordableStamp {
    struct File {
        std::string name;
        int error = 0;  // of the look-up, 0 when it succeeded
        std::uint64_t device = 0, inode = 0, mode = 0, size = 0;
        std::int64_t modified = 0, changed = 0;  // nanoseconds
        bool operator==(const File&) const = default;
    };
    int listError = 0;        // of the listing, 0 when it succeeded
    std::vector<File> files;  // by name
    // Every file last changed more than a second before the stamp was taken:
    // file times tick coarsely, so a file changed just now may change again
    // unseen, and a stamp that is not settled proves nothing.
    bool settled = true;

    // What reading every file whole would read.
    std::uint64_t bytes() const;
    bool operator==(const RecordableStamp& other) const { return listError == other.listError && files == other.files; }
};
RecordableStamp recordableStamp(const std::filesystem::path& project);

// The records an install writes for every device, in MIDIMap's order.
std::vector<MappingFile::Mapping> ostrelPadMappings();

// "note 68 ch16", "CC 7 ch16", "type 2 5 ch1".
std::string describe(const AddressBytes& address);
// The control name without "SoundSwitch.Controls.".
std::string shortName(const std::string& control);
// A one-line tally: "AutoLoopsPlayAutoloop ×2, TapBPM".
std::string summarize(const std::vector<std::string>& controls);

// ---- Backups -----------------------------------------------------------------

// One backup folder: "<project> yyyy-MM-dd HH.mm.ss" holding "recordable/"
// and "project.txt".
struct Backup {
    std::filesystem::path url;
    std::string project;
    std::chrono::system_clock::time_point date;
    std::optional<std::string> projectPath;  // from "project.txt"

    // By the recorded project path when there is one, else by the project name.
    bool belongs(const std::filesystem::path& projectFolder) const;
    bool operator==(const Backup& other) const { return url == other.url; }
};

// Copies the project's recordable folder into a new backup folder and returns
// it. Throws InstallerError::backupFailed, leaving no folder behind.
std::filesystem::path makeBackup(const std::filesystem::path& project, const Environment& env);

// Every complete backup, newest first; an unreadable folder gives none.
std::vector<Backup> listBackups(const Environment& env);

// ---- Apply and restore -----------------------------------------------------

// Backs the project up, writes the plan's new mappings file and reads it back.
// Returns the backup. Throws InstallerError.
std::filesystem::path apply(const Plan& plan, const Environment& env);

// Puts the device records of these names back from the backup into the
// project's mappings file, after a fresh backup, which it returns.
std::filesystem::path restore(const Backup& backup, const std::filesystem::path& project,
                              const std::vector<std::string>& devices, const Environment& env);

}  // namespace MappingInstaller
