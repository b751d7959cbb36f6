#pragma once

#include "app/AppModelInterface.h"

#include <string>
#include <vector>

// A model whose state the test sets field by field and whose operations only
// write down that they were called.
class FakeAppModel final : public AppModelInterface {
public:
    BridgeServer::Snapshot serverValue;
    bool busyValue = false;
    bool restartingValue = false;
    bool runningValue = false;
    bool needsRestartValue = false;
    std::optional<MappingInstaller::Plan> planValue;
    std::optional<std::string> planErrorValue;
    bool unreadableValue = false;
    std::optional<std::string> progressValue;
    std::optional<Message> messageValue;
    std::vector<MappingInstaller::Backup> backupsValue;
    std::vector<std::string> logValue;
    SettingsTab tab = SettingsTab::general;
    bool openAtLoginValue = false;
    bool openAtLoginChosenValue = false;
    std::optional<std::string> loginErrorValue;
    bool autoOpenValue = true;
    std::vector<MIDIWatch::Source> sourcesValue;
    std::vector<std::string> pluggedValue;
    std::vector<std::string> notEnabledValue;
    std::vector<std::string> devicesValue;
    std::vector<std::string> untickedNamesValue;
    std::set<std::string> untickedRoutesValue;
    bool serverStartedValue = false;
    bool setupDoneValue = false;
    bool setupWindowOpenValue = false;
    std::optional<SetupView::Step> stepRequest;
    bool installedValue = true;
    std::optional<std::filesystem::path> projectValue;
    Status statusValue = Status::waiting();
    std::vector<Problem> problemsValue;
    std::vector<CheckItem> checklistValue;
    std::vector<RouteRow> rowsValue;
    // When set, setOpenAtLogin fails with this sentence and changes nothing.
    std::optional<std::string> loginRefusal;

    // Every operation and setter called, in order: "perform:restartSoundSwitch", "refreshPlan", …
    std::vector<std::string> calls;

    const BridgeServer::Snapshot& server() const override { return serverValue; }
    bool busy() const override { return busyValue; }
    bool restartingSoundSwitch() const override { return restartingValue; }
    bool soundSwitchRunning() const override { return runningValue; }
    bool soundSwitchNeedsRestart() const override { return needsRestartValue; }
    const std::optional<MappingInstaller::Plan>& plan() const override { return planValue; }
    const std::optional<std::string>& planError() const override { return planErrorValue; }
    bool projectUnreadable() const override { return unreadableValue; }
    const std::optional<std::string>& progress() const override { return progressValue; }
    const std::optional<Message>& message() const override { return messageValue; }
    void setMessage(std::optional<Message> message) override {
        calls.push_back("setMessage");
        messageValue = std::move(message);
    }
    const std::vector<MappingInstaller::Backup>& backups() const override { return backupsValue; }
    const std::vector<std::string>& log() const override { return logValue; }
    SettingsTab settingsTab() const override { return tab; }
    void setSettingsTab(SettingsTab value) override {
        calls.push_back("setSettingsTab:" + std::to_string(static_cast<int>(value)));
        tab = value;
    }
    bool openAtLogin() const override { return openAtLoginValue; }
    bool openAtLoginChosen() const override { return openAtLoginChosenValue; }
    const std::optional<std::string>& loginError() const override { return loginErrorValue; }
    void setLoginError(std::optional<std::string> error) override {
        calls.push_back("setLoginError");
        loginErrorValue = std::move(error);
    }
    bool autoOpenAudioMIDISetup() const override { return autoOpenValue; }
    void setAutoOpenAudioMIDISetup(bool on) override {
        calls.push_back("setAutoOpenAudioMIDISetup");
        autoOpenValue = on;
    }
    const std::vector<MIDIWatch::Source>& midiSources() const override { return sourcesValue; }
    const std::vector<std::string>& pluggedIPads() const override { return pluggedValue; }
    const std::vector<std::string>& usbIPadsNotEnabled() const override { return notEnabledValue; }
    const std::vector<std::string>& devices() const override { return devicesValue; }
    const std::vector<std::string>& untickedNames() const override { return untickedNamesValue; }
    const std::set<std::string>& untickedRoutes() const override { return untickedRoutesValue; }
    bool serverStarted() const override { return serverStartedValue; }
    bool setupDone() const override { return setupDoneValue; }
    void setSetupDone(bool done) override {
        calls.push_back("setSetupDone");
        setupDoneValue = done;
    }
    bool setupWindowOpen() const override { return setupWindowOpenValue; }
    void setSetupWindowOpen(bool open) override {
        calls.push_back("setSetupWindowOpen");
        setupWindowOpenValue = open;
    }
    std::optional<SetupView::Step> setupStepRequest() const override { return stepRequest; }
    void setSetupStepRequest(std::optional<SetupView::Step> step) override {
        calls.push_back("setSetupStepRequest");
        stepRequest = step;
    }

    bool soundSwitchInstalled() const override { return installedValue; }
    std::optional<std::filesystem::path> project() const override { return projectValue; }
    bool needsAttention() const override {
        for (const auto& problem : problemsValue)
            if (problem.severity == Problem::Severity::blocking) return true;
        return false;
    }
    Status status() const override { return statusValue; }
    std::vector<Problem> problems() const override { return problemsValue; }
    std::vector<CheckItem> checklist() const override { return checklistValue; }
    std::vector<RouteRow> routeRows() const override { return rowsValue; }
    std::vector<RouteRow> heardRoutes() const override { return {}; }
    bool reaches(const RouteRow&) const override { return false; }
    bool wasUnticked(const RouteRow&) const override { return false; }
    std::string connectionNames(const std::vector<std::string>&) const override { return {}; }
    std::optional<std::string> updateRestartBlocker() const override { return std::nullopt; }

    void refreshPlan() override { calls.push_back("refreshPlan"); }
    void refreshBackups() override { calls.push_back("refreshBackups"); }
    void refreshOpenAtLogin() override { calls.push_back("refreshOpenAtLogin"); }
    void setOpenAtLogin(bool on) override {
        calls.push_back("setOpenAtLogin:" + std::to_string(on));
        if (loginRefusal) {
            loginErrorValue = loginRefusal;
        } else {
            openAtLoginValue = on;
            loginErrorValue.reset();
        }
    }
    void perform(Problem::Action action) override { calls.push_back("perform:" + std::string(Problem::title(action))); }
    void listRoutesInUse() override { calls.push_back("listRoutesInUse"); }
    void setDevices(const std::vector<std::string>&) override { calls.push_back("setDevices"); }
    void setRoute(const std::string& device, bool enabled) override {
        calls.push_back("setRoute:" + device + ":" + std::to_string(enabled));
    }
    void startServer() override { calls.push_back("startServer"); }
    void openSoundSwitch() override { calls.push_back("openSoundSwitch"); }
    bool openAudioMIDISetup() override {
        calls.push_back("openAudioMIDISetup");
        return false;
    }
    void restartSoundSwitch() override { calls.push_back("restartSoundSwitch"); }
    void installNow(bool closingApproved) override { calls.push_back("installNow:" + std::to_string(closingApproved)); }
    void restoreNow(const MappingInstaller::Backup& backup, bool closingApproved) override {
        calls.push_back("restoreNow:" + backup.url.string() + ":" + std::to_string(closingApproved));
    }
    void revealBackups() override { calls.push_back("revealBackups"); }
    void appendLog(const std::string&) override { calls.push_back("appendLog"); }
};
