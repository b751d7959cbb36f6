/*
 * Checks what is read from the SoundSwitch property list, in XML and in binary form, and where
 * that file and the backups folder are expected by default. The fixture writes small lists to a
 * temporary folder, and PlistSoundSwitchPreferences reads them back. One object has to follow a
 * file that is rewritten under it, so its answers must not be fixed at construction. The plain
 * getters give the same absent answer for a missing file, a damaged one and a value of another
 * type, while ignoredMIDIDevicesIfReadable sets damage apart.
 */
#include "platform/BackupsFolder.h"
#include "platform/SoundSwitchPreferences.h"
#include "platform/TestTempFolder.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Platform::PlistSoundSwitchPreferences;

namespace {

class SoundSwitchPreferencesTest : public ::testing::Test {
protected:
    // Takes only the inside of the top dictionary and replaces the whole file. The body is
    // inserted unescaped, so callers must pass well-formed XML.
    void writeXml(const std::string& dictBody) {
        std::ofstream(file) << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>)"
                            << dictBody << "</dict></plist>\n";
    }

    // The order of these members matters: they are initialised as declared, and dir is built from
    // temp, then file from dir.
    TestTempFolder temp{"prefs"};
    const fs::path dir = temp.path();
    const fs::path file = dir / "com.soundswitch.SoundSwitch.plist";
};

TEST_F(SoundSwitchPreferencesTest, ReadsEachKeyWhenItHasTheRightType) {
    // The ~ must come back unexpanded, a negative index is valid, and the comma and braces in
    // {Pad, 2} belong to one device name that must not be split.
    writeXml(
        "<key>SoundSwitchPath</key><string>~/Music/SoundSwitch/My Show</string>"
        "<key>PerformanceSceneIndex</key><integer>-2</integer>"
        "<key>IgnoredMIDIDeviceList</key><array><string>Cafe\xCC\x81</string><string>{Pad, 2}</string></array>");
    const PlistSoundSwitchPreferences prefs(file);
    EXPECT_EQ(prefs.soundSwitchPath(), "~/Music/SoundSwitch/My Show");
    EXPECT_EQ(prefs.performanceSceneIndex(), -2);
    // Device names enter in NFC: the decomposed é becomes U+00E9.
    EXPECT_EQ(prefs.ignoredMIDIDeviceList(), (std::vector<std::string>{"Café", "{Pad, 2}"}));
}

TEST_F(SoundSwitchPreferencesTest, ValuesOfAnotherTypeReadAsAbsent) {
    writeXml(
        "<key>SoundSwitchPath</key><integer>7</integer>"
        "<key>PerformanceSceneIndex</key><string>3</string>"
        "<key>IgnoredMIDIDeviceList</key><array><string>Pad</string><integer>1</integer></array>");
    const PlistSoundSwitchPreferences prefs(file);
    EXPECT_EQ(prefs.soundSwitchPath(), std::nullopt);
    EXPECT_EQ(prefs.performanceSceneIndex(), std::nullopt);
    // A single integer among the names makes the whole list absent; it is not shortened to Pad.
    EXPECT_EQ(prefs.ignoredMIDIDeviceList(), std::nullopt);
}

TEST_F(SoundSwitchPreferencesTest, MissingDamagedOrMisplacedFilesReadAsAbsent) {
    EXPECT_EQ(PlistSoundSwitchPreferences(file).soundSwitchPath(), std::nullopt);  // no file
    std::ofstream(file) << "<plist><dict><key>SoundSwitchPath</key><string>/x";
    EXPECT_EQ(PlistSoundSwitchPreferences(file).soundSwitchPath(), std::nullopt);  // cut short
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(PlistSoundSwitchPreferences(file).soundSwitchPath(), std::nullopt);  // a folder
}

TEST_F(SoundSwitchPreferencesTest, TheIgnoredListTellsADamagedFileFromAnEmptyList) {
    // Built before the file exists and used throughout, so each answer below depends on a new look
    // at the disk.
    const PlistSoundSwitchPreferences prefs(file);
    // No file means that nothing is ignored, which is an empty list; nullopt is left for a file
    // that is there but cannot be parsed.
    EXPECT_EQ(prefs.ignoredMIDIDevicesIfReadable(), std::vector<std::string>{});  // no file
    writeXml("<key>IgnoredMIDIDeviceList</key><array><string>Pad</string></array>");
    EXPECT_EQ(prefs.ignoredMIDIDevicesIfReadable(), std::vector<std::string>{"Pad"});
    writeXml("<key>IgnoredMIDIDeviceList</key><string>Pad</string>");
    EXPECT_EQ(prefs.ignoredMIDIDevicesIfReadable(), std::vector<std::string>{});  // another type
    std::ofstream(file) << "<plist><dict><key>IgnoredMIDIDeviceList</key><array><string>Pa";
    EXPECT_EQ(prefs.ignoredMIDIDevicesIfReadable(), std::nullopt);  // cut short
}

TEST_F(SoundSwitchPreferencesTest, ReadsBinaryPlistsAndSeesEveryChange) {
    const auto writeBinary = [&](const char* path) {
        // The dictionary takes over the string node, so freeing it releases both. The encoded
        // bytes are a separate buffer with its own release call, and they may contain zeros, so
        // the length decides how much is written.
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "SoundSwitchPath", plist_new_string(path));
        char* bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(dict, &bytes, &length);
        std::ofstream(file, std::ios::binary).write(bytes, length);
        plist_to_bin_free(bytes);
        plist_free(dict);
    };
    const PlistSoundSwitchPreferences prefs(file);
    writeBinary("/Shows/One");
    EXPECT_EQ(prefs.soundSwitchPath(), "/Shows/One");
    // Both paths are ten characters long and written moments apart, so a check of the file's size
    // alone would miss this change.
    writeBinary("/Shows/Two");
    EXPECT_EQ(prefs.soundSwitchPath(), "/Shows/Two");
}

TEST_F(SoundSwitchPreferencesTest, DefaultLocationsFollowTheXdgFolders) {
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // The default constructor takes its path from the environment, so the variables are set first,
    // replacing values inherited from the user's session.
    EXPECT_EQ(PlistSoundSwitchPreferences().file(), dir / "config" / "com.soundswitch.SoundSwitch.plist");
    EXPECT_EQ(Platform::backupsRoot(), dir / "data" / "Ostrel Pad" / "Backups");
}

}  // namespace
