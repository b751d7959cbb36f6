#pragma once

#include "app/AppModelInterface.h"
#include "platform/Text.h"

#include <coroutine>
#include <functional>
#include <string>
#include <vector>

// A model whose state the test sets field by field and whose operations only
// write down that they were called.
class FakeAppModel final : public AppModelInterface {
public:
    FakeAppModel() { state.soundSwitchInstalled = true; }
    // Installs still waiting end with the model, so that their frames (and
    // whatever awaits them) do not outlive it.
    ~FakeAppModel() override { finishInstalls(); }

    // What the published getters, project() and soundSwitchInstalled() read.
    ModelState state;
    // What the other computed members answer.
    Status statusValue = Status::waiting();
    std::vector<Problem> problemsValue;
    std::vector<CheckItem> checklistValue;
    std::vector<RouteRow> rowsValue;
    std::vector<RouteRow> heardValue;
    // The ids of the rows that reach SoundSwitch.
    std::set<std::string> reachingIds;
    std::string connectionNamesValue;
    // When set, setOpenAtLogin fails with this sentence and changes nothing.
    std::optional<std::string> loginRefusal;

    // How often the views asked for status, problems, checklist or route
    // rows: the work a view does to apply the model.
    mutable int computedReads = 0;

    // Every operation and setter called, in order: "perform:restartSoundSwitch", "refreshPlan", …
    std::vector<std::string> calls;

    void setMessage(std::optional<Message> message) override {
        calls.push_back("setMessage");
        state.message = std::move(message);
    }
    void setSettingsTab(SettingsTab value) override {
        calls.push_back("setSettingsTab:" + std::to_string(static_cast<int>(value)));
        state.settingsTab = value;
    }
    void setLoginError(std::optional<std::string> error) override {
        calls.push_back("setLoginError");
        state.loginError = std::move(error);
    }
    void setAutoOpenAudioMIDISetup(bool on) override {
        calls.push_back("setAutoOpenAudioMIDISetup:" + std::to_string(on));
        state.autoOpenAudioMIDISetup = on;
    }
    void setSetupDone(bool done) override {
        calls.push_back("setSetupDone");
        state.setupDone = done;
    }
    void setSetupWindowOpen(bool open) override {
        calls.push_back("setSetupWindowOpen");
        state.setupWindowOpen = open;
    }
    void setSetupStepRequest(std::optional<SetupView::Step> step) override {
        calls.push_back("setSetupStepRequest");
        state.setupStepRequest = step;
    }

    bool soundSwitchInstalled() const override { return state.soundSwitchInstalled; }
    std::optional<std::filesystem::path> project() const override { return state.project; }
    bool needsAttention() const override {
        for (const auto& problem : problemsValue)
            if (problem.severity == Problem::Severity::blocking) return true;
        return false;
    }
    Status status() const override {
        ++computedReads;
        return statusValue;
    }
    std::vector<Problem> problems() const override {
        ++computedReads;
        return problemsValue;
    }
    std::vector<CheckItem> checklist() const override {
        ++computedReads;
        return checklistValue;
    }
    std::vector<RouteRow> routeRows() const override {
        ++computedReads;
        return rowsValue;
    }
    std::vector<RouteRow> heardRoutes() const override { return heardValue; }
    bool reaches(const RouteRow& row) const override { return reachingIds.contains(row.id()); }
    bool wasUnticked(const RouteRow& row) const override {
        return state.untickedRoutes.contains(Platform::Text::lowercased(row.device));
    }
    std::string connectionNames(const std::vector<std::string>&) const override { return connectionNamesValue; }
    std::optional<std::string> updateRestartBlocker() const override { return std::nullopt; }

    void refreshPlan() override { calls.push_back("refreshPlan"); }
    void refreshBackups() override { calls.push_back("refreshBackups"); }
    void refreshOpenAtLogin() override { calls.push_back("refreshOpenAtLogin"); }
    void setOpenAtLogin(bool on) override {
        calls.push_back("setOpenAtLogin:" + std::to_string(on));
        if (loginRefusal) {
            state.loginError = loginRefusal;
        } else {
            state.openAtLogin = on;
            state.loginError.reset();
        }
    }
    void perform(Problem::Action action) override { calls.push_back("perform:" + std::string(Problem::title(action))); }
    void listRoutesInUse() override { calls.push_back("listRoutesInUse"); }
    void setDevices(const std::vector<std::string>& names) override {
        std::string call = "setDevices";
        for (const auto& name : names) call += ":" + name;
        calls.push_back(call);
    }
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
    // An install returns when the test says so: finishInstalls() ends every one started.
    QCoro::Task<> installNow(bool closingApproved) override {
        calls.push_back("installNow:" + std::to_string(closingApproved));
        co_await InstallWait{this};
    }
    void finishInstalls() {
        const auto waiting = std::move(pendingInstalls);
        pendingInstalls.clear();
        for (auto handle : waiting) handle.resume();
    }
    std::vector<std::coroutine_handle<>> pendingInstalls;
    void restoreNow(const MappingInstaller::Backup& backup, bool closingApproved) override {
        calls.push_back("restoreNow:" + backup.url.string() + ":" + std::to_string(closingApproved));
        if (onRestore) onRestore();
    }
    // What the model does at once as a restore starts, while its confirmation is still open.
    std::function<void()> onRestore;
    void revealBackups() override { calls.push_back("revealBackups"); }
    void appendLog(const std::string&) override { calls.push_back("appendLog"); }

private:
    struct InstallWait {
        FakeAppModel* model;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const { model->pendingInstalls.push_back(handle); }
        void await_resume() const noexcept {}
    };

protected:
    const ModelState& publishedState() const override { return state; }
};
