#include "mappings/MappingInstaller.h"
#include "mappings/MappingInstallerFiles.h"

#include "platform/Text.h"
#include "system/FileContents.h"
#include "system/Strings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace MappingInstaller {
namespace {

constexpr std::size_t kTimeLength = 19;  // "yyyy-MM-dd HH.mm.ss"

// Local time, Gregorian calendar, ASCII digits, whatever the user's locale.
std::string formatTime(system_clock::time_point t) {
    const std::time_t seconds = system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// The exact inverse of formatTime; anything else is not a backup's time.
std::optional<system_clock::time_point> parseTime(std::string_view text) {
    constexpr std::string_view pattern = "dddd-dd-dd dd.dd.dd";
    if (text.size() != pattern.size()) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    std::tm local{};
    local.tm_year = number(0, 4) - 1900;
    local.tm_mon = number(5, 2) - 1;
    local.tm_mday = number(8, 2);
    local.tm_hour = number(11, 2);
    local.tm_min = number(14, 2);
    local.tm_sec = number(17, 2);
    local.tm_isdst = -1;
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 || local.tm_min > 59 ||
        local.tm_sec > 59) {
        return std::nullopt;
    }
    const std::tm asWritten = local;
    const std::time_t seconds = std::mktime(&local);
    // mktime carries an impossible day over into the next month (31 April → 1 May).
    if (seconds == -1 || local.tm_mday != asWritten.tm_mday || local.tm_mon != asWritten.tm_mon) return std::nullopt;
    return system_clock::from_time_t(seconds);
}

// Splits a folder name into the project (all but the last 20 user-perceived
// characters) and the time (the last 19), when it has more than 20.
std::optional<std::pair<std::string, std::string>> splitName(const std::string& name) {
    if (name.size() <= kTimeLength + 1) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    characters->setText(text);
    int32_t timeStart = characters->last();
    for (std::size_t i = 0; i < kTimeLength && timeStart > 0; ++i) timeStart = characters->previous();
    const int32_t projectEnd = timeStart > 0 ? characters->previous() : 0;
    if (projectEnd <= 0) return std::nullopt;
    std::string project, time;
    text.tempSubString(0, projectEnd).toUTF8String(project);
    text.tempSubString(timeStart).toUTF8String(time);
    return std::pair{project, time};
}

std::optional<std::string> readProjectPath(const fs::path& backup) {
    const std::optional<std::string> text = System::readRegularFile(backup / "project.txt");
    if (!text || !Platform::Text::isValidUtf8(*text)) return std::nullopt;
    return std::string(System::trimmed(*text));
}

void writeNewFile(const fs::path& file, const std::string& text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) Files::throwErrno("cannot create file", file);
    try {
        Files::writeAll(fd, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, file);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) Files::throwErrno("cannot write file", file);
}

bool somethingAt(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

}  // namespace

bool Backup::belongs(const fs::path& projectFolder) const {
    if (projectPath) return Platform::Text::equal(*projectPath, System::standardized(projectFolder).string());
    return Platform::Text::equal(project, Files::projectName(projectFolder));
}

fs::path makeBackup(const fs::path& project, const Environment& env) {
    const std::string prefix = Files::projectName(project) + " ";
    auto t = floor<seconds>(env.now());
    const auto folderAt = [&](system_clock::time_point time) { return env.backupsRoot / (prefix + formatTime(time)); };
    fs::path folder = folderAt(t);
    while (somethingAt(folder)) folder = folderAt(t += 1s);

    // Everything is assembled under a ".partial" name; only the last rename
    // gives a folder its final name, so a final-looking folder is complete.
    const fs::path staging = fs::path(folder.string() + ".partial");
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    try {
        fs::create_directories(env.backupsRoot);
        if (::mkdir(staging.c_str(), 0777) != 0) Files::throwErrno("cannot create folder", staging);
        // A linked recordable folder is followed once; links inside it are
        // copied as links, never followed out of the project.
        const fs::path recordable = fs::canonical(project / "recordable");
        fs::copy(recordable, staging / "recordable", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        writeNewFile(staging / "project.txt", System::standardized(project).string());
        // Never replace a folder that appeared meanwhile: take the next second.
        while (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno != EEXIST) Files::throwErrno("cannot rename folder", staging);
            folder = folderAt(t += 1s);
        }
        return folder;
    } catch (const std::exception& error) {
        fs::remove_all(staging, ignored);
        throw InstallerError::backupFailed(Files::errorText(error));
    }
}

std::vector<Backup> listBackups(const Environment& env) {
    std::vector<Backup> backups;
    std::error_code error;
    fs::directory_iterator it(env.backupsRoot, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path& url = it->path();
        const auto parts = splitName(url.filename().string());
        if (!parts || !somethingAt(url / "recordable")) continue;
        const std::optional<system_clock::time_point> date = parseTime(parts->second);
        if (!date) continue;
        backups.push_back(Backup{url, parts->first, *date, readProjectPath(url)});
    }
    if (error) return {};
    std::stable_sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) { return a.date > b.date; });
    return backups;
}

}  // namespace MappingInstaller
