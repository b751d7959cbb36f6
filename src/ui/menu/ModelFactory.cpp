/*
 * Gives callers of makeAppModel() a model with fixed answers, so the windows can be built and
 * shown against the interface. Apart from the settings tab, what is set is discarded and the
 * getters go on answering as before. Nothing here emits the changed signal, so a view sees the
 * state only when it asks.
 */
#include "ui/menu/ModelFactory.h"

// PLACEHOLDER until AppModel lands: a model that knows nothing and does nothing.
namespace {

// Getters that return references need objects that live as long as the model, so the private
// members exist only to be referred to. Several getters share one member: five return names_ and
// three return none_, so filling one for a single getter would change the others too.
class PlaceholderModel final : public AppModelInterface {
public:
    const BridgeServer::Snapshot& server() const override { return server_; }
    bool busy() const override { return false; }
    bool restartingSoundSwitch() const override { return false; }
    bool soundSwitchRunning() const override { return false; }
    bool soundSwitchNeedsRestart() const override { return false; }
    const std::optional<MappingInstaller::Plan>& plan() const override { return plan_; }
    const std::optional<std::string>& planError() const override { return none_; }
    bool projectUnreadable() const override { return false; }
    const std::optional<std::string>& progress() const override { return none_; }
    const std::optional<Message>& message() const override { return message_; }
    // Dropped, so message() stays empty even right after a call.
    void setMessage(std::optional<Message>) override {}
    const std::vector<MappingInstaller::Backup>& backups() const override { return backups_; }
    const std::vector<std::string>& log() const override { return names_; }
    SettingsTab settingsTab() const override { return tab_; }
    // The one setter whose value is kept: settingsTab() returns it from then on.
    void setSettingsTab(SettingsTab tab) override { tab_ = tab; }
    bool openAtLogin() const override { return false; }
    bool openAtLoginChosen() const override { return false; }
    const std::optional<std::string>& loginError() const override { return none_; }
    void setLoginError(std::optional<std::string>) override {}
    // Stays true whatever the setter below is given. In GeneralTab an unticked box therefore comes
    // back ticked at the next refresh().
    bool autoOpenAudioMIDISetup() const override { return true; }
    void setAutoOpenAudioMIDISetup(bool) override {}
    const std::vector<MIDIWatch::Source>& midiSources() const override { return sources_; }
    const std::vector<std::string>& pluggedIPads() const override { return names_; }
    const std::vector<std::string>& usbIPadsNotEnabled() const override { return names_; }
    const std::vector<std::string>& devices() const override { return names_; }
    const std::vector<std::string>& untickedNames() const override { return names_; }
    const std::set<std::string>& untickedRoutes() const override { return routes_; }
    bool serverStarted() const override { return false; }
    bool setupDone() const override { return false; }
    // Calling this with true still leaves setupDone() false.
    void setSetupDone(bool) override {}
    bool setupWindowOpen() const override { return false; }
    void setSetupWindowOpen(bool) override {}
    // Returned by value, so unlike the reference getters it needs no member behind it.
    std::optional<SetupView::Step> setupStepRequest() const override { return std::nullopt; }
    void setSetupStepRequest(std::optional<SetupView::Step>) override {}
    bool soundSwitchInstalled() const override { return false; }
    std::optional<std::filesystem::path> project() const override { return std::nullopt; }
    bool needsAttention() const override { return false; }
    Status status() const override { return Status::waiting(); }
    std::vector<Problem> problems() const override { return {}; }
    std::vector<CheckItem> checklist() const override { return {}; }
    std::vector<RouteRow> routeRows() const override { return {}; }
    std::vector<RouteRow> heardRoutes() const override { return {}; }
    bool reaches(const RouteRow&) const override { return false; }
    bool wasUnticked(const RouteRow&) const override { return false; }
    std::string connectionNames(const std::vector<std::string>&) const override { return {}; }
    std::optional<std::string> updateRestartBlocker() const override { return std::nullopt; }
    void refreshPlan() override {}
    void refreshBackups() override {}
    void refreshOpenAtLogin() override {}
    // GeneralTab reads the state back after the click, finds openAtLogin() still false and unticks
    // the box again.
    void setOpenAtLogin(bool) override {}
    void perform(Problem::Action) override {}
    void listRoutesInUse() override {}
    void setDevices(const std::vector<std::string>&) override {}
    void setRoute(const std::string&, bool) override {}
    // Starts nothing, so serverStarted() is false afterwards as well.
    void startServer() override {}
    void openSoundSwitch() override {}
    bool openAudioMIDISetup() override { return false; }
    void restartSoundSwitch() override {}
    void installNow(bool) override {}
    void restoreNow(const MappingInstaller::Backup&, bool) override {}
    void revealBackups() override {}
    void appendLog(const std::string&) override {}

private:
    BridgeServer::Snapshot server_;
    std::optional<MappingInstaller::Plan> plan_;
    // Must stay empty: a text here would show up as the plan's error, the progress and the login
    // error all at once.
    std::optional<std::string> none_;
    std::optional<Message> message_;
    std::vector<MappingInstaller::Backup> backups_;
    std::vector<std::string> names_;
    std::vector<MIDIWatch::Source> sources_;
    std::set<std::string> routes_;
    // The tab reported until setSettingsTab() is first called.
    SettingsTab tab_ = SettingsTab::general;
};

}  // namespace

// The caller owns the result. Each call builds a separate model, so a tab chosen in one isn't seen
// in another.
std::unique_ptr<AppModelInterface> makeAppModel() {
    return std::make_unique<PlaceholderModel>();
}
