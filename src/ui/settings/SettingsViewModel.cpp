#include "ui/settings/SettingsViewModel.h"

#include <algorithm>

namespace SettingsViewModel {

namespace {

constexpr std::string_view errorSymbol = "xmark.octagon.fill";
constexpr std::string_view doneSymbol = "checkmark.circle.fill";

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

}  // namespace

// ---- General ------------------------------------------------------------------

std::string versionText(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build) {
    std::string text = shortVersion.value_or("—");
    if (build) text += " (" + *build + ")";
    return text;
}

// ---- Mappings -----------------------------------------------------------------

RouteLook routeLook(const RouteRow& row) {
    using Live = RouteRow::Live;
    using Install = RouteRow::Install;
    RouteLook look;
    look.title = row.title();
    // An other row's title already is its device name.
    if (row.kind != RouteRow::Kind::other) look.chip = row.device;
    switch (row.live) {
    case Live::online: look.dot = row.ignored() ? Tone::orange : Tone::green; break;
    case Live::pluggedNotEnabled:
    case Live::closedToOstrelPad: look.dot = Tone::orange; break;
    case Live::offline:
    case Live::sessionEmpty: look.dot = Tone::faint; break;
    }
    look.liveText = row.liveText();
    if (row.enabled && row.install) {
        switch (*row.install) {
        case Install::installed: look.install = {{"Installed", doneSymbol, Tone::green}}; break;
        case Install::outOfDate: look.install = {{"Out of date", "exclamationmark.triangle.fill", Tone::orange}}; break;
        case Install::missing: look.install = {{"Not installed", "arrow.down.circle", Tone::orange}}; break;
        }
    }
    return look;
}

std::string_view liveDotMeaning(Tone dot) {
    // The live text beside it says "Connected" or "Not connected" itself;
    // only that something needs attention is the dot's own to say.
    return dot == Tone::orange ? "Needs attention" : "";
}

InstallButton installButton(const std::optional<Plan>& plan, bool busy, bool restartingSoundSwitch) {
    if (!plan) return {"Install", false};
    if (!plan->needsWrite()) return {"Up to date", false};
    const bool working = busy || restartingSoundSwitch;
    return {"Install", !working, working};
}

std::int64_t dropped(const std::optional<Plan>& plan) {
    std::int64_t count = 0;
    if (plan)
        for (const auto& device : plan->devices) count += static_cast<std::int64_t>(device.dropped.size());
    return count;
}

Confirmation installConfirmation(bool closesSoundSwitch, std::int64_t dropped) {
    Confirmation confirmation;
    confirmation.ask = closesSoundSwitch || dropped > 0;
    confirmation.title = "Install Ostrel Pad’s mappings?";
    confirmation.button = closesSoundSwitch ? "Close SoundSwitch and Install" : "Install";
    if (closesSoundSwitch)
        confirmation.message +=
            "To install them, SoundSwitch is closed for a few seconds, so it stops controlling "
            "your fixtures until it reopens. ";
    if (dropped == 1)
        confirmation.message += "It replaces or removes 1 mapping made by hand or by an older version. ";
    else if (dropped > 1)
        confirmation.message +=
            "It replaces or removes " + std::to_string(dropped) + " mappings made by hand or by an older version. ";
    confirmation.message += "A backup is saved first.";
    return confirmation;
}

Confirmation restoreConfirmation(bool closesSoundSwitch) {
    Confirmation confirmation;
    confirmation.title = "Restore this backup?";
    confirmation.button = closesSoundSwitch ? "Close SoundSwitch and Restore" : "Restore";
    confirmation.message = closesSoundSwitch ? "To restore it, SoundSwitch is closed for a few seconds, so it stops "
                                               "controlling your fixtures until it reopens. What’s there now is "
                                               "backed up first."
                                             : "What’s there now is backed up first.";
    return confirmation;
}

std::optional<Outcome> outcome(const std::optional<std::string>& progress, const std::optional<Message>& message) {
    if (progress) return Outcome{true, *progress, {}, Tone::secondary};
    if (!message) return std::nullopt;
    if (message->isError) return Outcome{false, message->text, errorSymbol, Tone::red};
    return Outcome{false, message->text, doneSymbol, Tone::green};
}

std::optional<Outcome> planErrorLine(bool projectUnreadable, const std::optional<std::string>& planError) {
    if (!projectUnreadable || !planError) return std::nullopt;
    return Outcome{false, *planError, errorSymbol, Tone::red};
}

std::string lastBackup(const std::vector<Backup>& backups, const std::optional<std::filesystem::path>& project,
                       const DateTexts::Context& dates) {
    for (const auto& backup : backups) {
        if (!project || backup.belongs(*project)) return DateTexts::relativeDateTime(backup.date, dates);
    }
    return "None yet";
}

// ---- Restore sheet --------------------------------------------------------------

BackupRow backupRow(const Backup& backup, const std::optional<std::filesystem::path>& project, bool busy,
                    bool restartingSoundSwitch, const DateTexts::Context& dates) {
    const bool belongs = project && backup.belongs(*project);
    const bool working = busy || restartingSoundSwitch;
    std::string shownProject = belongs ? backup.project : backup.project + " · another project";
    std::string description = DateTexts::abbreviatedDateTimeWithSeconds(backup.date, dates) + " · " + shownProject;
    return {
        DateTexts::abbreviatedDateTime(backup.date, dates),
        std::move(shownProject),
        std::move(description),
        belongs && !working,
        belongs && working,
    };
}

// ---- Diagnostics ----------------------------------------------------------------

std::string networkText(bool serverStarted, const BridgeServer::Snapshot& server) {
    if (!serverStarted) return "Off until the setup’s local network step";
    if (server.listening && server.advertised) return "Advertising on the local network";
    if (server.error) return *server.error;
    if (server.listening) return "Not advertised yet";
    return "Starting…";
}

std::vector<Row> bridgeRows(bool serverStarted, const BridgeServer::Snapshot& server) {
    std::vector<std::string> pads;
    for (const auto& client : server.clients) pads.push_back(client.summary());
    return {
        {"Bonjour name", server.serviceName.empty() ? "—" : server.serviceName},
        {"Port", server.port ? std::to_string(*server.port) : "—"},
        {"Network", networkText(serverStarted, server)},
        {"Keeping the Mac awake",
         server.keepingAwake ? "Yes, while Ostrel Pad is connected" : "No, no Ostrel Pad connected"},
        {"Connected Ostrel Pads", pads.empty() ? "None" : joined(pads, "\n")},
    };
}

std::string namesSummary(bool serverStarted, const std::optional<SoundSwitchLibrary>& library) {
    if (!serverStarted) return "Not read while project sync is off";
    if (!library) return "Not read yet";

    std::int64_t autoloops = 0;
    for (const auto& bank : library->autoloops)
        for (const auto& name : bank) autoloops += name.empty() ? 0 : 1;
    std::vector<std::string> parts{std::to_string(autoloops) + " autoloops"};

    if (library->looks) {
        std::int64_t looks = 0;
        for (const auto& bank : *library->looks)
            for (const auto& name : bank) looks += name ? 1 : 0;
        parts.push_back(std::to_string(looks) + " static looks");
    } else {
        parts.emplace_back("static looks not read");
    }
    if (library->positions) {
        std::int64_t positions = 0;
        for (const auto& name : *library->positions) positions += name ? 1 : 0;
        parts.push_back(std::to_string(positions) + " of 9 positions");
    }
    return joined(parts, " · ");
}

std::vector<Row> soundSwitchRows(bool serverStarted, const BridgeServer::Snapshot& server,
                                 const std::optional<std::filesystem::path>& project,
                                 const std::optional<std::string>& planError, const DateTexts::Context& dates) {
    std::vector<Row> rows{
        {"Project", project ? project->string() : "—"},
        {"Read", namesSummary(serverStarted, server.library)},
    };
    if (server.readError) rows.push_back({"Read error", *server.readError});
    if (server.lookError) rows.push_back({"Static looks", "Not read: " + *server.lookError});
    if (server.overrideError) rows.push_back({"Overrides", "Not read: " + *server.overrideError});
    if (planError) rows.push_back({"Mappings", *planError});
    if (server.lastChange && server.lastChangeDate)
        rows.push_back(
            {"Last change", *server.lastChange + ", " + DateTexts::elapsed(*server.lastChangeDate, dates) + " ago"});
    return rows;
}

std::string_view joinPolicyWords(std::optional<std::int64_t> joinPolicy) {
    if (!joinPolicy) return "unknown";
    switch (*joinPolicy) {
    case 0: return "No one";
    case 1: return "Directory entries";
    case 2: return "Anyone";
    default: return "unknown";
    }
}

Row sourceRow(const MIDIWatch::Source& source) {
    Row row{source.names.empty() ? "?" : source.names.front(), "Online"};
    if (source.connectedPeers) {
        const auto& peers = *source.connectedPeers;
        row.value = "Wi-Fi session · " + (peers.empty() ? std::string("nobody connected") : joined(peers, ", ")) +
                    " · may join: " + std::string(joinPolicyWords(source.joinPolicy));
    }
    return row;
}

std::string iPadsOnUSB(const std::vector<std::string>& plugged, const std::vector<std::string>& notEnabled) {
    if (plugged.empty()) return "None";
    std::vector<std::string> names;
    for (const auto& name : plugged) {
        const bool waiting = std::find(notEnabled.begin(), notEnabled.end(), name) != notEnabled.end();
        names.push_back(waiting ? name + " (not enabled)" : name);
    }
    return joined(names, ", ");
}

std::string logText(const std::vector<std::string>& log) { return joined(log, "\n"); }

LogChange logChange(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    for (std::size_t dropped = 0; dropped < before.size(); ++dropped) {
        const std::size_t kept = before.size() - dropped;
        if (kept <= after.size() &&
            std::equal(before.begin() + static_cast<std::ptrdiff_t>(dropped), before.end(), after.begin()))
            return {dropped, after.size() - kept};
    }
    return {before.size(), after.size()};
}

}  // namespace SettingsViewModel
