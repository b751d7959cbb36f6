/*
 * Pairs every reason an install or restore can stop with a kind for code to branch on and a
 * finished sentence for the user. The factories compose the sentence and pass it to the private
 * constructor, so outside code can't combine a kind with other wording. Failures that come after
 * the backup was made also store its path, both in the text and for backup(); the rest leave
 * backup() empty.
 */
#include "mappings/InstallerError.h"

#include "mappings/MappingFile.h"

#include <utility>

// The arguments are taken by value and moved in. The backup defaults to nullopt, which is what the
// factories that return only two values rely on.
InstallerError::InstallerError(Kind kind, std::string description, std::optional<std::filesystem::path> backup)
    : kind_(kind), description_(std::move(description)), backup_(std::move(backup)) {}

InstallerError InstallerError::unreadable(const std::filesystem::path& path) {
    return {Kind::unreadable, "Can't read " + path.string() + "."};
}

// A handler that looks only at kind() can't tell this from unreadable(); the text alone gives the
// limit. The figure is literal text, so a change to the limit must be repeated here.
InstallerError InstallerError::tooLarge(const std::filesystem::path& path) {
    return {Kind::unreadable, "Can't read " + path.string() + ": it is larger than 256 MiB."};
}

InstallerError InstallerError::wrongProject(std::string backupName) {
    return {Kind::wrongProject, std::move(backupName) + " is a backup of another project."};
}

InstallerError InstallerError::linkedBackup(std::string backupName, bool recordable) {
    return {Kind::linkedBackup, std::move(backupName) + " can't be restored: " +
                                    (recordable ? "its recordable folder is a link" : "it is a link, not a folder") +
                                    ". Nothing written."};
}

InstallerError InstallerError::emptyBackup(std::string backupName) {
    return {Kind::emptyBackup, std::move(backupName) + " holds no mappings file. Nothing written."};
}

InstallerError InstallerError::formatChanged(std::string fileName) {
    return {Kind::formatChanged,
            std::move(fileName) + " doesn't round-trip: SoundSwitch's format changed. Nothing written."};
}

InstallerError InstallerError::mappingsFile(std::int64_t count) {
    return {Kind::mappingsFile, "Expected one mappings file in recordable/, found " + std::to_string(count) + "."};
}

// Names every file in one message. An empty list would leave the parentheses empty.
InstallerError InstallerError::unknownFiles(std::vector<std::string> fileNames) {
    std::string joined;
    for (const std::string& name : fileNames) {
        // The separator goes before a name, once there is text to separate: "a" and "b" give "a,
        // b", and a single name gets no comma.
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return {Kind::unknownFiles, "Can't read SoundSwitch's mappings file (" + joined +
                                    "): its layout is new to this version of Ostrel Bridge, or the file is "
                                    "damaged. Nothing is written."};
}

InstallerError InstallerError::duplicateDevice(std::string deviceName) {
    return {Kind::duplicateDevice, "Device \"" + std::move(deviceName) + "\" appears more than once. Nothing written."};
}

// The limit is taken from MappingFile, so the message follows the constant that readFile() applies
// when it reads a file.
InstallerError InstallerError::tooManyDevices(std::int64_t count) {
    return {Kind::tooManyDevices, "The mappings file would hold " + std::to_string(count) + " devices, more than the " +
                                      std::to_string(MappingFile::maximumDevices) +
                                      " Ostrel Bridge can read back. Nothing written."};
}

InstallerError InstallerError::backupFailed(std::string errorText) {
    return {Kind::backupFailed, "Backup failed, nothing written: " + std::move(errorText)};
}

InstallerError InstallerError::writeFailed(std::string errorText, std::filesystem::path backup) {
    // The text is finished while backup still holds its path, because the next statement moves the
    // path into the error.
    std::string text = "Write failed: " + std::move(errorText) + ". Restore the backup at " + backup.string() + ".";
    return {Kind::writeFailed, std::move(text), std::move(backup)};
}

InstallerError InstallerError::verifyFailed(std::filesystem::path backup) {
    std::string text =
        "The mappings file doesn't read back as expected. Restore the backup at " + backup.string() + ".";
    return {Kind::verifyFailed, std::move(text), std::move(backup)};
}

namespace {

// Builds the sentence that both changedWhile factories share from two forms of one verb:
// "installing" and "install" give "changed while installing" and "install again".
std::string changedText(const char* during, const char* again, const std::filesystem::path& backup) {
    return std::string("The mappings file changed while ") + during + ". Nothing written: " + again +
           " again. The backup made first is at " + backup.string() + ".";
}

}  // namespace

InstallerError InstallerError::changedWhileInstalling(std::filesystem::path backup) {
    std::string text = changedText("installing", "install", backup);
    return {Kind::changedMeanwhile, std::move(text), std::move(backup)};
}

// Has the same kind as changedWhileInstalling(), so only the text tells which of the two was
// interrupted.
InstallerError InstallerError::changedWhileRestoring(std::filesystem::path backup) {
    std::string text = changedText("restoring", "restore", backup);
    return {Kind::changedMeanwhile, std::move(text), std::move(backup)};
}

InstallerError InstallerError::noProject() { return {Kind::noProject, "No SoundSwitch project found."}; }

InstallerError InstallerError::soundSwitchRunning() {
    return {Kind::soundSwitchRunning, "SoundSwitch is running. Quit it first: it rewrites these files while open."};
}
