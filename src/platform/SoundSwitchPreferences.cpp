#include "platform/SoundSwitchPreferences.h"

#include "system/FileContents.h"
#include "platform/Text.h"

#include <QStandardPaths>
#include <QString>

#include <plist/plist.h>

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

std::optional<std::string> PlistSoundSwitchPreferences::soundSwitchPath() const {
    const PlistPtr dict = readDictionary(file_);
    if (!dict) return std::nullopt;
    return stringValue(plist_dict_get_item(dict.get(), "SoundSwitchPath"));
}

std::optional<std::int64_t> PlistSoundSwitchPreferences::performanceSceneIndex() const {
    const PlistPtr dict = readDictionary(file_);
    if (!dict) return std::nullopt;
    plist_t node = plist_dict_get_item(dict.get(), "PerformanceSceneIndex");
    if (!node || plist_get_node_type(node) != PLIST_UINT) return std::nullopt;
    // This libplist keeps every integer in 64 bits; negative values come back
    // in two's complement, so the bits are read as a signed number.
    uint64_t bits = 0;
    plist_get_uint_val(node, &bits);
    return static_cast<std::int64_t>(bits);
}

namespace {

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

std::optional<std::vector<std::string>> PlistSoundSwitchPreferences::ignoredMIDIDeviceList() const {
    const PlistPtr dict = readDictionary(file_);
    if (!dict) return std::nullopt;
    return ignoredList(dict.get());
}

std::optional<std::vector<std::string>> PlistSoundSwitchPreferences::ignoredMIDIDevicesIfReadable() const {
    std::error_code error;
    if (!std::filesystem::exists(file_, error) && !error) return std::vector<std::string>{};
    const PlistPtr dict = readDictionary(file_);
    if (!dict) return std::nullopt;
    return ignoredList(dict.get()).value_or(std::vector<std::string>{});
}

}  // namespace Platform
