#include "platform/SoundSwitchPreferences.h"

#include "platform/Text.h"
#include "system/FileContents.h"

#include <QStandardPaths>
#include <QString>

#include <plist/plist.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <cstdlib>
#include <limits>
#include <memory>

namespace Platform {
namespace {

struct PlistDeleter {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// The top-level dictionary of the file, or null when the file is missing,
// unreadable or not a plist dictionary.
PlistPtr readDictionary(const std::filesystem::path& file) {
    const std::optional<std::string> bytes = System::readRegularFile(file);
    if (!bytes || bytes->empty() || bytes->size() > std::numeric_limits<uint32_t>::max()) return nullptr;
    plist_t root = nullptr;
    plist_from_memory(bytes->data(), static_cast<uint32_t>(bytes->size()), &root);
    PlistPtr owned(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT) return nullptr;
    return owned;
}

std::optional<std::string> stringValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    char* value = nullptr;
    plist_get_string_val(node, &value);
    if (!value) return std::nullopt;
    std::string text(value);
    std::free(value);
    return text;
}

}  // namespace

std::filesystem::path soundSwitchPreferencesFile() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(config.toStdString()) / "com.soundswitch.SoundSwitch.plist";
}

PlistSoundSwitchPreferences::PlistSoundSwitchPreferences() : file_(soundSwitchPreferencesFile()) {}

PlistSoundSwitchPreferences::PlistSoundSwitchPreferences(std::filesystem::path file) : file_(std::move(file)) {}

namespace {

std::optional<std::int64_t> sceneIndex(plist_t dict) {
    plist_t node = plist_dict_get_item(dict, "PerformanceSceneIndex");
    if (!node || plist_get_node_type(node) != PLIST_UINT) return std::nullopt;
    // This libplist keeps every integer in 64 bits; negative values come back
    // in two's complement, so the bits are read as a signed number.
    uint64_t bits = 0;
    plist_get_uint_val(node, &bits);
    return static_cast<std::int64_t>(bits);
}

std::optional<std::vector<std::string>> ignoredList(plist_t dict) {
    plist_t node = plist_dict_get_item(dict, "IgnoredMIDIDeviceList");
    if (!node || plist_get_node_type(node) != PLIST_ARRAY) return std::nullopt;
    std::vector<std::string> entries;
    const uint32_t count = plist_array_get_size(node);
    for (uint32_t i = 0; i < count; ++i) {
        std::optional<std::string> entry = stringValue(plist_array_get_item(node, i));
        if (!entry) return std::nullopt;
        entries.push_back(Text::nfc(*entry));
    }
    return entries;
}

}  // namespace

// The file is read and parsed again only when what stat says of it changed
// (SoundSwitch replaces it on every save), so the once-a-second follower and
// the three-second check cost a stat each while nothing changes.
std::shared_ptr<const PlistSoundSwitchPreferences::Values> PlistSoundSwitchPreferences::values() const {
    Stamp stamp;
    struct stat info {};
    if (::stat(file_.c_str(), &info) == 0) {
        stamp = {true,
                 0,
                 static_cast<std::uint64_t>(info.st_dev),
                 static_cast<std::uint64_t>(info.st_ino),
                 static_cast<std::uint64_t>(info.st_size),
                 std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec,
                 std::int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec};
    } else {
        stamp.error = errno;
    }
    // A file changed within the last moment may change again without its
    // times moving (they tick coarsely): only an older one is taken as read.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nowNanos = std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
    const bool settled = std::max(stamp.modified, stamp.changed) < nowNanos - 1000000000;
    const std::lock_guard lock(cacheLock_);
    if (cache_ && cache_->first == stamp) return cache_->second;
    auto values = std::make_shared<Values>();
    values->missing = !stamp.present && (stamp.error == ENOENT || stamp.error == ENOTDIR);
    if (const PlistPtr dict = readDictionary(file_)) {
        values->readable = true;
        values->path = stringValue(plist_dict_get_item(dict.get(), "SoundSwitchPath"));
        values->sceneIndex = sceneIndex(dict.get());
        values->ignored = ignoredList(dict.get());
    }
    if (settled)
        cache_.emplace(stamp, values);
    else
        cache_.reset();
    return values;
}

std::optional<std::string> PlistSoundSwitchPreferences::soundSwitchPath() const { return values()->path; }

std::optional<std::int64_t> PlistSoundSwitchPreferences::performanceSceneIndex() const { return values()->sceneIndex; }

SoundSwitchPreferences::ProjectAndVenue PlistSoundSwitchPreferences::projectAndVenue() const {
    const std::shared_ptr<const Values> read = values();
    return {read->path, read->sceneIndex};
}

std::optional<std::vector<std::string>> PlistSoundSwitchPreferences::ignoredMIDIDeviceList() const {
    return values()->ignored;
}

std::optional<std::vector<std::string>> PlistSoundSwitchPreferences::ignoredMIDIDevicesIfReadable() const {
    const std::shared_ptr<const Values> read = values();
    if (read->missing) return std::vector<std::string>{};
    if (!read->readable) return std::nullopt;
    return read->ignored.value_or(std::vector<std::string>{});
}

}  // namespace Platform
