#pragma once

#include "app/MIDIWatch.h"
#include "app/ModelTypes.h"
#include "mappings/MappingInstaller.h"
#include "sync/BridgeServer.h"
#include "ui/common/DateTexts.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the Settings window's tabs show, as plain values computed from the
// model's state. The widgets only apply them.
namespace SettingsViewModel {

using App::RouteRow;
using MappingInstaller::Backup;
using MappingInstaller::Plan;

// The colours of the window's symbols and dots.
enum class Tone { green, orange, red, secondary, faint };

// ---- General ------------------------------------------------------------------

// "1.2 (45)" from the application's short version and build number.
std::string versionText(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build);

// ---- Mappings -----------------------------------------------------------------

struct RouteLook {
    std::string title;
    std::optional<std::string> chip;  // the device name, beside the title
    Tone dot = Tone::faint;
    std::string liveText;
    struct InstallLabel {
        std::string_view text;
        std::string_view symbol;
        Tone tone = Tone::orange;
        bool operator==(const InstallLabel&) const = default;
    };
    std::optional<InstallLabel> install;
    bool operator==(const RouteLook&) const = default;
};
RouteLook routeLook(const RouteRow& row);
// What a route's live dot says, in words, for those who cannot see it, where
// the live text beside it doesn't say it already; empty elsewhere.
std::string_view liveDotMeaning(Tone dot);

// `busy`: an install or a restart of SoundSwitch runs; the button looks
// disabled and ignores presses, but keeps the keyboard if it has it.
struct InstallButton {
    std::string_view title;
    bool enabled = false;
    bool busy = false;
    bool operator==(const InstallButton&) const = default;
};
InstallButton installButton(const std::optional<Plan>& plan, bool busy, bool restartingSoundSwitch);

// The mappings an install would replace or remove, over every device.
std::int64_t dropped(const std::optional<Plan>& plan);

// A confirmation dialog's texts. `ask` is false when nothing needs confirming.
struct Confirmation {
    bool ask = true;
    std::string title;
    std::string button;
    std::string message;
    bool operator==(const Confirmation&) const = default;
};
Confirmation installConfirmation(bool closesSoundSwitch, std::int64_t dropped);
Confirmation restoreConfirmation(bool closesSoundSwitch);

// A write's outcome line: a progress text, else the last message, else nothing.
struct Outcome {
    bool inProgress = false;
    std::string text;
    std::string_view symbol;  // none while in progress
    Tone tone = Tone::secondary;
    bool operator==(const Outcome&) const = default;
};
struct Message {
    std::string text;
    bool isError = false;
};
std::optional<Outcome> outcome(const std::optional<std::string>& progress, const std::optional<Message>& message);
// The plan error, shown only once the project counts as unreadable.
std::optional<Outcome> planErrorLine(bool projectUnreadable, const std::optional<std::string>& planError);

// The newest backup of the open project (of any project when none is known).
std::string lastBackup(const std::vector<Backup>& backups, const std::optional<std::filesystem::path>& project,
                       const DateTexts::Context& dates);

// ---- Restore sheet --------------------------------------------------------------

// `busy`: the backup could be restored but an install, a restore or a
// restart of SoundSwitch runs; its button looks disabled and ignores
// presses, but keeps the keyboard if it has it.
struct BackupRow {
    std::string date;
    std::string project;  // " · another project" added when it isn't the open one
    // Which backup its "Restore…" restores, for assistive technologies: the
    // date to the second (two backups of one minute read the same on
    // screen) and the project text.
    std::string description;
    bool restoreEnabled = false;
    bool busy = false;
    bool operator==(const BackupRow&) const = default;
};
BackupRow backupRow(const Backup& backup, const std::optional<std::filesystem::path>& project, bool busy,
                    bool restartingSoundSwitch, const DateTexts::Context& dates);

// ---- Diagnostics ----------------------------------------------------------------

struct Row {
    std::string label;
    std::string value;
    bool operator==(const Row&) const = default;
};

std::string networkText(bool serverStarted, const BridgeServer::Snapshot& server);
std::vector<Row> bridgeRows(bool serverStarted, const BridgeServer::Snapshot& server);

std::string namesSummary(bool serverStarted, const std::optional<SoundSwitchLibrary>& library);
std::vector<Row> soundSwitchRows(bool serverStarted, const BridgeServer::Snapshot& server,
                                 const std::optional<std::filesystem::path>& project,
                                 const std::optional<std::string>& planError, const DateTexts::Context& dates);

std::string_view joinPolicyWords(std::optional<std::int64_t> joinPolicy);
Row sourceRow(const MIDIWatch::Source& source);
std::string iPadsOnUSB(const std::vector<std::string>& plugged, const std::vector<std::string>& notEnabled);

std::string logText(const std::vector<std::string>& log);

// How the log went from `before` to `after`: the oldest lines that went and
// the lines that came at the end (every line of `before` gone, and every one
// of `after` come, when the two have nothing in common).
struct LogChange {
    std::size_t dropped = 0;
    std::size_t added = 0;
    bool operator==(const LogChange&) const = default;
};
LogChange logChange(const std::vector<std::string>& before, const std::vector<std::string>& after);

}  // namespace SettingsViewModel
