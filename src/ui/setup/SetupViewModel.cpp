#include "ui/setup/SetupViewModel.h"

#include "ui/setup/SetupTexts.h"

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
        page.buttons = {back, anyway};
        break;
    }
    return page;
}

bool seededOpenAtLogin(bool ticked, bool setupDone, bool openAtLoginChosen, bool openAtLogin) {
    return setupDone || openAtLoginChosen ? openAtLogin : ticked;
}

}  // namespace SetupViewModel
