#pragma once

#include "app/AppModelInterface.h"
#include "platform/ContinuousWait.h"
#include "ui/setup/SetupViewModel.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class StepPage;

// What the pages need beyond the model.
struct SetupServices {
    // The pages' waits, which count the time the computer sleeps; tests hand
    // in ones on timers they fire by hand and a clock they move.
    std::function<std::unique_ptr<Platform::ContinuousWait>()> waits;
    // Written "~" in the paths the pages show.
    std::filesystem::path home;

    static SetupServices live();
};

// The common frame of a step's view: it holds one page and follows the
// model while it exists. A step's own state lives only as long as its view.
namespace SetupButtons {
// A button of a page's button row, as the view model describes it.
QPushButton* make(const SetupViewModel::Button& model, std::function<void(SetupViewModel::ButtonAction)> act);
}  // namespace SetupButtons

class StepView : public QWidget {
    Q_OBJECT
public:
    StepView(AppModelInterface& model, SetupNavigation nav, QWidget* parent = nullptr);

    // The window shows another step or closes: the page stops following the
    // model at once and goes once the event loop is back (it may be inside
    // one of its own buttons' clicks).
    void leave();
    // The page's title.
    QString title() const;

protected:
    // Replaces the page shown. The control that has the focus on the old page
    // hands it on; when the page's situation changed (a phase, an install that
    // returned), `forward`, its way forward, takes it instead.
    void setPage(StepPage* page, QWidget* forward = nullptr);
    // Called on every change the model publishes; pages recompute there.
    virtual void refresh() {}

    AppModelInterface& model_;
    SetupNavigation nav_;

private:
    QVBoxLayout* layout_;
    StepPage* page_ = nullptr;
};

class WelcomeStep final : public StepView {
    Q_OBJECT
public:
    WelcomeStep(AppModelInterface& model, SetupNavigation nav, QWidget* parent = nullptr);
};

class SoundSwitchStep final : public StepView {
    Q_OBJECT
public:
    SoundSwitchStep(AppModelInterface& model, SetupNavigation nav, std::filesystem::path home,
                    QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    std::filesystem::path home_;
    std::optional<SetupViewModel::SoundSwitchPage> shown_;
};

class LocalNetworkStep final : public StepView {
    Q_OBJECT
public:
    using Phase = SetupViewModel::LocalNetworkPhase;

    LocalNetworkStep(AppModelInterface& model, SetupNavigation nav, std::unique_ptr<Platform::ContinuousWait> wait,
                     QWidget* parent = nullptr);

    Phase phase() const;
    bool waitedLong() const { return waitedLong_; }

protected:
    void refresh() override;

private:
    // Counts 5 s from now when the server runs; nothing when it doesn't.
    void startWait();

    std::unique_ptr<Platform::ContinuousWait> wait_;
    bool waitedLong_ = false;
    bool serverStarted_;
    std::optional<SetupViewModel::LocalNetworkPage> shown_;
    // The buttons of the page shown: when they change, the page changed.
    std::optional<std::vector<SetupViewModel::Button>> shownButtons_;
};

// The last page: the menu-bar icon, open-at-login and Done.
class DoneStep final : public StepView {
    Q_OBJECT
public:
    DoneStep(AppModelInterface& model, SetupNavigation nav, std::function<void()> dismiss, QWidget* parent = nullptr);

    // Applies the box and, unless the login item refused, marks setup done and
    // closes the window.
    void finish();
    bool openAtLogin() const { return openAtLogin_; }

    // The steps of finish() on the model alone: whether the window may close.
    // A refused login-item change leaves `openAtLogin` at the state that holds.
    static bool finish(AppModelInterface& model, bool& openAtLogin);

protected:
    void refresh() override;

private:
    std::function<void()> dismiss_;
    bool openAtLogin_ = true;
    QCheckBox* box_;
    QLabel* error_;
    // Done was pressed and what came of it isn't heard yet: a refusal is
    // heard again, the same sentence too.
    bool attempted_ = false;
};
