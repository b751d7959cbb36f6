#include "ui/setup/SetupViewModel.h"

#include "platform/Text.h"
#include "ui/setup/SetupTexts.h"

#include <algorithm>
#include <string>

namespace T = SetupTexts;

void SetupNavigation::back() const { go(SetupView::previous(step)); }

void SetupNavigation::next() const { go(SetupView::following(step)); }

namespace SetupView {

std::string_view name(Step step) {
    switch (step) {
    case Step::welcome: return T::welcomeName;
    case Step::soundSwitch: return T::soundSwitchName;
    case Step::localNetwork: return T::localNetworkName;
    case Step::routes: return T::routesName;
    case Step::install: return T::installName;
    case Step::connect: return T::connectName;
    case Step::done: return T::doneName;
    }
    return {};
}

Step previous(Step step) { return fromRawValue<Step>(rawValue(step) - 1).value_or(step); }

Step following(Step step) { return fromRawValue<Step>(rawValue(step) + 1).value_or(step); }

}  // namespace SetupView

namespace SetupViewModel {

Header header(Step step) {
    const auto& steps = allCases<Step>();
    Header result;
    result.lead = std::string(T::stepWord) + std::to_string(rawValue(step) + 1) + std::string(T::ofWord) +
                  std::to_string(steps.size()) + std::string(T::nameSeparator);
    result.name = std::string(SetupView::name(step));
    for (Step each : steps) {
        result.dots.push_back(rawValue(each) <= rawValue(step) ? DotTone::accent : DotTone::dimmed);
    }
    return result;
}

std::vector<Feature> welcomeFeatures() {
    return {
        {"pianokeys", T::mappingsFeatureTitle, T::mappingsFeatureDetail},
        {"arrow.triangle.2.circlepath", T::syncFeatureTitle, T::syncFeatureDetail},
        {"stethoscope", T::healthFeatureTitle, T::healthFeatureDetail},
    };
}

namespace {

// The location without a trailing separator, so that "…/Show/" names "Show".
std::filesystem::path withoutTrailingSeparator(std::filesystem::path path) {
    while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

}  // namespace

std::string projectName(const std::filesystem::path& project) {
    return withoutTrailingSeparator(project).stem().string();
}

std::string projectFolder(const std::filesystem::path& project, const std::filesystem::path& home) {
    const std::filesystem::path folder = withoutTrailingSeparator(project).parent_path();
    const std::filesystem::path homeFolder = withoutTrailingSeparator(home.lexically_normal());
    // A home of "/" or none would turn every path into "~…": leave those as they are.
    if (!homeFolder.has_relative_path()) return folder.string();
    const std::filesystem::path relative = folder.lexically_normal().lexically_relative(homeFolder);
    if (relative.empty() || *relative.begin() == "..") return folder.string();
    if (relative == ".") return "~";
    return "~/" + withoutTrailingSeparator(relative).string();
}

SoundSwitchPage soundSwitchPage(const std::optional<std::filesystem::path>& project, bool soundSwitchInstalled,
                                bool projectUnreadable, const std::optional<std::string>& planError,
                                const std::filesystem::path& home) {
    SoundSwitchPage page;
    page.continueEnabled = project.has_value();
    if (!project) {
        if (soundSwitchInstalled) {
            page.rows.push_back({SoundSwitchRow::waiting,
                                 {CheckState::waiting, std::string(T::openOnceTitle), std::string(T::openOnceDetail)}});
        } else {
            page.rows.push_back(
                {SoundSwitchRow::notInstalled,
                 {CheckState::attention, std::string(T::notInstalledTitle), std::string(T::notInstalledDetail)}});
        }
        return page;
    }
    page.rows.push_back(
        {SoundSwitchRow::project,
         {CheckState::done, std::string(T::projectTitleStart) + projectName(*project) + std::string(T::projectTitleEnd),
          projectFolder(*project, home)}});
    if (projectUnreadable && planError) {
        page.rows.push_back({SoundSwitchRow::uncheckable,
                             {CheckState::attention, std::string(T::uncheckableTitle),
                              std::string(T::uncheckableDetailStart) + *planError}});
    }
    return page;
}

LocalNetworkPhase localNetworkPhase(bool serverStarted, const BridgeServer::Snapshot& snapshot) {
    using Case = LocalNetworkPhase::Case;
    if (!serverStarted) return {Case::serverOff, {}};
    if (snapshot.localNetworkDenied) return {Case::denied, {}};
    if (snapshot.listening && snapshot.advertised) return {Case::onNetwork, {}};
    if (!snapshot.clients.empty()) return {Case::onNetwork, {}};
    if (snapshot.error) return {Case::serverError, *snapshot.error};
    return {Case::pending, {}};
}

LocalNetworkPage localNetworkPage(const LocalNetworkPhase& phase, const std::string& serviceName, bool waitedLong) {
    using Case = LocalNetworkPhase::Case;
    using Content = LocalNetworkPage::Content;
    const Button back{T::back, ButtonStyle::standard, true, ButtonAction::back};
    const Button anyway{T::continueAnyway, ButtonStyle::standard, true, ButtonAction::next};

    LocalNetworkPage page;
    switch (phase.phase) {
    case Case::serverOff:
        page.content = Content::features;
        page.features = {{"house", T::staysTitle, T::staysDetail}, {"hand.tap", T::asksTitle, T::asksDetail}};
        page.buttons = {back, {T::continueTitle, ButtonStyle::primary, true, ButtonAction::startServer}};
        break;
    case Case::pending:
        page.content = Content::check;
        page.check = Check{CheckState::waiting, std::string(T::waitingTitle), std::string(T::waitingDetail)};
        page.buttons = {back};
        if (waitedLong) page.buttons.push_back(anyway);
        page.buttons.push_back({T::continueTitle, ButtonStyle::prominent, false, ButtonAction::none});
        break;
    case Case::onNetwork:
        page.content = Content::check;
        page.check = Check{CheckState::done, std::string(T::onNetworkTitle),
                           serviceName.empty()
                               ? std::string(T::onNetwork)
                               : std::string(T::onNetworkAsStart) + serviceName + std::string(T::onNetworkAsEnd)};
        page.buttons = {back, {T::continueTitle, ButtonStyle::primary, true, ButtonAction::next}};
        break;
    case Case::denied:
        page.content = Content::denied;
        page.buttons = {back, anyway};
        break;
    case Case::serverError:
        page.content = Content::check;
        page.check =
            Check{CheckState::attention, std::string(T::notOnNetworkTitle), std::string(T::retriesStart) + phase.error};
        // Nothing to fix here (the server tries again by itself): Return goes on.
        page.buttons = {back, {T::continueAnyway, ButtonStyle::standardDefault, true, ButtonAction::next}};
        break;
    }
    return page;
}

std::optional<std::string> localNetworkNews(const LocalNetworkPage& page) {
    using Content = LocalNetworkPage::Content;
    if (page.content == Content::denied) return std::string(T::deniedTitle) + ". " + std::string(T::deniedDetail);
    if (page.content != Content::check || !page.check || page.check->state == CheckState::waiting) return std::nullopt;
    std::string news = page.check->title;
    if (page.check->detail) news += ". " + *page.check->detail;
    return news;
}

// ---- Connections -----------------------------------------------------------------

namespace {

using Kind = RouteRow::Kind;
using Live = RouteRow::Live;

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string result;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += separator;
        result += parts[i];
    }
    return result;
}

std::string_view liveName(Live live) {
    switch (live) {
    case Live::online: return "online";
    case Live::offline: return "offline";
    case Live::pluggedNotEnabled: return "pluggedNotEnabled";
    case Live::sessionEmpty: return "sessionEmpty";
    case Live::closedToOstrelPad: return "closedToOstrelPad";
    }
    return {};
}

RouteState state(CheckState state, std::string_view text) { return {state, std::string(text), std::nullopt}; }

RouteState withHelp(CheckState state, std::string_view text, std::string_view button, Helper helper) {
    return {state, std::string(text), RouteState::Help{button, helper}};
}

}  // namespace

std::vector<RouteRow> byKind(std::vector<RouteRow> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const RouteRow& a, const RouteRow& b) {
        return RouteRow::rank(a.kind) < RouteRow::rank(b.kind);
    });
    return rows;
}

RouteState routeState(const RouteRow& row) {
    using S = CheckState;
    switch (row.kind) {
    case Kind::usb:
        switch (row.live) {
        case Live::online: return state(S::done, T::connected);
        case Live::offline: return withHelp(S::todo, T::notPluggedIn, T::showMeHow, Helper::usb);
        case Live::pluggedNotEnabled: return withHelp(S::attention, T::pluggedNotEnabled, T::helpMeEnable, Helper::usb);
        case Live::sessionEmpty:
        case Live::closedToOstrelPad: return state(S::todo, T::notConnected);
        }
        break;
    case Kind::wifi:
        switch (row.live) {
        case Live::online:
            if (row.peers) return {S::done, std::string(T::connectedPeers) + joined(*row.peers, T::peerSeparator), {}};
            return state(S::done, T::connected);
        case Live::offline: return withHelp(S::todo, T::sessionNotFound, T::showMeHow, Helper::wifi);
        case Live::pluggedNotEnabled: return state(S::todo, T::notConnected);
        case Live::sessionEmpty:
            if (row.admitsAnyone == true) return state(S::done, T::acceptsOstrelPad);
            return state(S::todo, T::sessionOn);
        case Live::closedToOstrelPad: return withHelp(S::attention, T::refusesOstrelPad, T::helpMeFix, Helper::wifi);
        }
        break;
    case Kind::other: return row.live == Live::online ? state(S::done, T::connected) : state(S::todo, T::notConnected);
    case Kind::mac:
        return row.live == Live::online ? state(S::done, T::openOnThisMac) : state(S::todo, T::notOpenOnThisMac);
    }
    return state(S::todo, T::notConnected);
}

std::vector<std::string> routeKeys(const std::vector<RouteRow>& rows) {
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const auto& row : rows) {
        keys.push_back(row.id() + "|" + std::string(liveName(row.live)) + "|" + (row.inProject ? "true" : "false"));
    }
    return keys;
}

std::optional<std::vector<std::string>> newRouteTicks(const std::vector<RouteRow>& rows,
                                                      const std::vector<std::string>& devices, bool setupDone,
                                                      const std::function<bool(const RouteRow&)>& wasUnticked) {
    std::vector<std::string> taken;
    for (const auto& row : rows) {
        if (row.enabled || wasUnticked(row)) continue;
        // Once setup was finished, only what has just been connected, and
        // isn't installed yet, is added by itself.
        if (setupDone && (row.live != Live::online || row.inProject)) continue;
        taken.push_back(row.device);
    }
    if (taken.empty()) return std::nullopt;
    std::vector<std::string> result = devices;
    result.insert(result.end(), taken.begin(), taken.end());
    return result;
}

bool showsNoSessionRow(const std::vector<RouteRow>& rows) {
    return std::none_of(rows.begin(), rows.end(), [](const RouteRow& row) { return row.kind == Kind::wifi; });
}

// ---- Connection help sheets ------------------------------------------------------

HelperSheet usbHelper(const std::vector<std::string>& pluggedIPads, const std::vector<RouteRow>& rows,
                      bool autoOpenAudioMIDISetup) {
    const bool usbOnline = std::any_of(rows.begin(), rows.end(), [](const RouteRow& row) {
        return row.kind == Kind::usb && row.live == Live::online;
    });
    HelperSheet sheet{T::usbHelperTitle, T::usbHelperSubtitle, {}, std::string(T::usbNote)};
    if (!pluggedIPads.empty()) {
        sheet.rows.push_back({CheckState::done, std::string(T::plugInTitle),
                              std::string(T::found) + joined(pluggedIPads, T::peerSeparator)});
    } else {
        sheet.rows.push_back({usbOnline ? CheckState::done : CheckState::waiting, std::string(T::plugInTitle),
                              std::string(T::cableAdvice)});
    }
    const CheckState enable = usbOnline               ? CheckState::done
                              : !pluggedIPads.empty() ? CheckState::attention
                                                      : CheckState::todo;
    sheet.rows.push_back({enable, std::string(T::clickEnableTitle), std::string(T::clickEnableDetail)});
    if (autoOpenAudioMIDISetup) sheet.note += T::usbNoteAutoOpen;
    return sheet;
}

HelperSheet wifiHelper(const std::vector<MIDIWatch::Source>& sources) {
    std::vector<const MIDIWatch::Source*> sessions;
    for (const auto& source : sources)
        if (source.connectedPeers) sessions.push_back(&source);
    std::vector<std::string> named;
    std::vector<std::string> closed;
    bool someOpen = false;
    for (const auto* session : sessions) {
        if (session->joinPolicy == 2) someOpen = true;
        if (session->names.empty()) continue;
        named.push_back(session->names.front());
        if (session->joinPolicy && *session->joinPolicy != 2) {
            closed.push_back(std::string(T::openQuote) + session->names.front() + std::string(T::closeQuote));
        }
    }
    const bool open = closed.empty() && someOpen;

    HelperSheet sheet{T::wifiHelperTitle, T::wifiHelperSubtitle, {}, std::string(T::wifiNote)};
    if (sessions.empty()) {
        sheet.rows.push_back(
            {CheckState::waiting, std::string(T::createSessionTitle), std::string(T::createSessionDetail)});
    } else {
        sheet.rows.push_back({CheckState::done, std::string(T::createSessionTitle),
                              std::string(T::found) + joined(named, T::peerSeparator)});
    }
    if (!closed.empty()) {
        sheet.rows.push_back(
            {CheckState::attention, std::string(T::anyoneTitle),
             std::string(T::notYetFor) + joined(closed, T::peerSeparator) + std::string(T::chooseAnyone)});
    } else {
        sheet.rows.push_back(
            {open ? CheckState::done : CheckState::todo, std::string(T::anyoneTitle), std::string(T::sameWindow)});
    }
    return sheet;
}

// ---- Install ---------------------------------------------------------------------

int64_t droppedFor(const std::optional<MappingInstaller::Plan>& plan, const std::string& device) {
    if (!plan) return 0;
    // The installer stores names as given: a device that differs in case is another device.
    for (const auto& each : plan->devices)
        if (Platform::Text::equal(each.name, device)) return static_cast<int64_t>(each.dropped.size());
    return 0;
}

std::optional<std::string> droppedNote(int64_t dropped) {
    if (dropped < 1) return std::nullopt;
    if (dropped == 1) return std::string(T::droppedOne);
    return std::string(T::droppedManyStart) + std::to_string(dropped) + std::string(T::droppedManyEnd);
}

InstallPage installPage(const InstallInput& input, const std::optional<MappingInstaller::Plan>& plan) {
    using Install = RouteRow::Install;
    const bool working = input.busy || input.restartingSoundSwitch;
    const bool failed = input.finished && input.message && input.message->second;
    const bool needsWrite = plan && plan->needsWrite();

    InstallPage page;
    page.subtitle = std::string(T::installSubtitleStart);
    if (input.names.empty()) {
        page.subtitle += " ";
    } else {
        page.subtitle += std::string(T::installedFor) + input.names + std::string(T::installedForEnd);
    }
    page.subtitle += T::installSubtitleEnd;

    if ((working || needsWrite) && (input.soundSwitchRunning || input.restartingSoundSwitch)) {
        page.warning = working ? T::installingWarning : T::openWarning;
    }

    if (!plan && input.planError) {
        page.errorRow = Check{CheckState::attention, std::string(T::cantInstallTitle), *input.planError};
    } else {
        for (auto& row : byKind(input.routeRows)) {
            if (!row.enabled) continue;
            InstallRow shown;
            shown.dropped = droppedFor(plan, row.device);
            shown.note = droppedNote(shown.dropped);
            if (!row.install) {
                shown.symbol = "circle";
                shown.status = T::cantCheck;
            } else {
                switch (*row.install) {
                case Install::installed:
                    shown.symbol = "checkmark.circle.fill";
                    shown.tone = InstallRow::Tone::green;
                    shown.status = T::installed;
                    break;
                case Install::outOfDate:
                    shown.symbol = "arrow.triangle.2.circlepath.circle";
                    shown.tone = InstallRow::Tone::orange;
                    shown.status = T::outOfDate;
                    break;
                case Install::missing:
                    shown.symbol = "circle";
                    shown.status = T::notInstalled;
                    break;
                }
            }
            // Only what the row shows: a change elsewhere (its live state)
            // leaves the page as it is.
            shown.row.kind = row.kind;
            shown.row.device = std::move(row.device);
            shown.row.enabled = true;
            shown.row.install = row.install;
            page.rows.push_back(std::move(shown));
        }
    }

    if (input.finished && !working && input.message) page.result = input.message;
    if (working) page.progress = input.progress.value_or(std::string(T::installing));
    page.backEnabled = !working;
    if (!plan || failed) page.skip = Button{T::skip, ButtonStyle::standard, !working, ButtonAction::next};
    if (working) {
        page.main = Button{T::install, ButtonStyle::prominent, false, ButtonAction::none, true};
    } else if (needsWrite) {
        page.main = Button{input.soundSwitchRunning ? T::closeAndInstall : T::install, ButtonStyle::primary, true,
                           ButtonAction::install};
        page.closingApproved = input.soundSwitchRunning;
    } else {
        page.main = Button{T::continueTitle, ButtonStyle::primary, plan.has_value(), ButtonAction::next};
    }
    return page;
}

// ---- Connect ---------------------------------------------------------------------

std::string connectDetail(const RouteRow& row) {
    switch (row.kind) {
    case Kind::mac: return std::string(T::onThisMac);
    case Kind::usb: return std::string(T::overUSB);
    case Kind::wifi: return std::string(T::overWifi) + row.device;
    case Kind::other: return std::string(T::asStart) + row.device + std::string(T::closeQuote);
    }
    return {};
}

namespace {

using Action = ConnectAccessory::Action;

std::string heardTitle(const RouteRow& row) {
    switch (row.kind) {
    case Kind::usb:
    case Kind::wifi: return std::string(T::hearsIPad);
    case Kind::mac: return std::string(T::hearsOstrelPad);
    case Kind::other: return std::string(T::hears) + row.device;
    }
    return {};
}

ConnectCheck foundCheck(const ConnectInput& in) {
    if (in.clients > 0) {
        std::string detail = !in.libraryRead ? std::string(T::nothingToSync)
                             : in.clients == 1
                                 ? std::string(T::inSync)
                                 : std::string(T::inSyncWith) + std::to_string(in.clients) + std::string(T::ostrelPads);
        return {{CheckState::done, std::string(T::foundTitle), detail}, std::nullopt};
    }
    if (in.serverStarted && in.localNetworkDenied) {
        return {{CheckState::attention, std::string(T::cantFindTitle), std::string(T::cantFindDetail)},
                ConnectAccessory{Action::openLocalNetworkSettings, T::openSystemSettings}};
    }
    if (in.serverStarted) return {{CheckState::waiting, std::string(T::waitingForPad), std::nullopt}, std::nullopt};
    return {{CheckState::attention, std::string(T::cantFindYetTitle), std::string(T::cantFindYetDetail)},
            ConnectAccessory{Action::startServer, T::turnOn}};
}

ConnectCheck heardCheck(const ConnectInput& in) {
    using Install = RouteRow::Install;
    const std::optional<RouteRow> row = in.reached         ? in.reached
                                        : in.heard.empty() ? std::nullopt
                                                           : std::optional(in.heard.front());
    if (!row) {
        if (!in.usbIPadsNotEnabled.empty()) {
            return {{CheckState::attention, std::string(T::notHeardTitle),
                     std::string(T::notEnabledStart) + in.usbIPadsNotEnabled.front() + std::string(T::fullStop)},
                    ConnectAccessory{Action::openAudioMIDISetup, T::openAudioMIDISetup}};
        }
        return {{CheckState::waiting, std::string(T::waitingToHear), std::string(T::waitingToHearDetail)},
                std::nullopt};
    }
    const std::string title = heardTitle(*row);
    const std::string detail = connectDetail(*row);
    auto attention = [&](std::string tail, std::optional<ConnectAccessory> accessory = std::nullopt) {
        return ConnectCheck{{CheckState::attention, title, detail + tail}, std::move(accessory)};
    };
    // The button's row and ticked state are those of this computation.
    const ConnectAccessory install{Action::install, T::installEllipsis, true, row->device, !row->enabled};
    if (in.reached && !in.planKnown) return attention(std::string(T::uncheckedMappings));
    if (in.reached) return {{CheckState::done, title, detail}, std::nullopt};
    if (row->ignored()) {
        const bool missing = row->enabled ? row->install == Install::missing : !row->inProject;
        const std::string name = std::string(T::ignoresStart) + *row->ignoredName;
        if (missing) return attention(name + std::string(T::ignoredMissingEnd), install);
        return attention(name + std::string(T::ignoredEnd));
    }
    if (row->inProject && !row->enabled) {
        return attention(std::string(T::notTicked),
                         ConnectAccessory{Action::tickAndInstall, T::tickAndInstall, true, row->device, true});
    }
    return attention(std::string(T::noMappingsYet), install);
}

ConnectCheck soundSwitchCheck(const ConnectInput& in) {
    if (in.soundSwitchNeedsRestart) {
        return {{CheckState::attention, std::string(T::stoppedHearingTitle), std::string(T::stoppedHearingDetail)},
                ConnectAccessory{Action::restartSoundSwitch,
                                 in.restartingSoundSwitch ? T::restarting : T::restartSoundSwitch,
                                 !in.restartingSoundSwitch && !in.busy}};
    }
    if (in.soundSwitchRunning) {
        std::optional<std::string> detail;
        if (in.project)
            detail = std::string(T::projectTitleStart) + projectName(*in.project) + std::string(T::closeQuote);
        return {{CheckState::done, std::string(T::soundSwitchOpenTitle), detail}, std::nullopt};
    }
    if (in.soundSwitchInstalled) {
        return {{CheckState::waiting, std::string(T::waitingForSoundSwitch), std::nullopt},
                ConnectAccessory{Action::openSoundSwitch, T::openSoundSwitch, !in.busy && !in.restartingSoundSwitch}};
    }
    return {{CheckState::attention, std::string(T::notInstalledTitle), std::string(T::notOnMacDetail)}, std::nullopt};
}

}  // namespace

ConnectPage connectPage(const ConnectInput& in) {
    ConnectPage page;
    page.found = foundCheck(in);
    page.heard = heardCheck(in);
    page.soundSwitch = soundSwitchCheck(in);
    const bool found = in.clients > 0;
    page.hint = !found && in.waitedLong && in.serverStarted && !in.localNetworkDenied;
    page.allGood = found && in.reached && in.planKnown && in.soundSwitchRunning && !in.soundSwitchNeedsRestart;
    return page;
}

bool seededOpenAtLogin(bool ticked, bool setupDone, bool openAtLoginChosen, bool openAtLogin) {
    return setupDone || openAtLoginChosen ? openAtLogin : ticked;
}

}  // namespace SetupViewModel
