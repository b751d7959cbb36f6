#include "ui/setup/SetupSteps.h"

#include "system/HomeFolder.h"

#include "ui/common/Accessibility.h"
#include "ui/common/BridgeGlyph.h"
#include "ui/common/BusyButton.h"
#include "ui/common/CheckBox.h"
#include "ui/common/Focus.h"
#include "ui/common/ViewStyle.h"
#include "ui/setup/SetupBlocks.h"
#include "ui/setup/SetupTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SetupStyle;
using SetupViewModel::ButtonAction;
using SetupViewModel::ButtonStyle;
using ViewStyle::plainLabel;
using ViewStyle::qtText;
namespace T = SetupTexts;

SetupServices SetupServices::live() {
    return {
        .waits = &Platform::ContinuousWait::live,
        .home = System::homeFolder().value_or(std::filesystem::path()),
    };
}

namespace {

QPushButton* button(std::string_view title, std::function<void()> action) {
    return SetupButtons::push(title, std::move(action));
}

}  // namespace

QPushButton* SetupButtons::make(const SetupViewModel::Button& model, std::function<void(ButtonAction)> act) {
    QPushButton* result = nullptr;
    if (model.busy) {
        // It stands for the work under way: it presses nothing, and keeps the
        // keyboard of the button that started it.
        auto* busy = new BusyButton(qtText(model.title));
        busy->setBusy(true);
        result = SetupButtons::standard(busy);
    } else if (model.action == ButtonAction::back) {
        result = SetupButtons::back([act = std::move(act)] { act(ButtonAction::back); });
        result->setEnabled(model.enabled);
    } else {
        result = button(model.title, [act = std::move(act), action = model.action] { act(action); });
        result->setEnabled(model.enabled);
    }
    switch (model.style) {
    case ButtonStyle::standard: break;
    case ButtonStyle::primary: SetupButtons::primary(result); break;
    case ButtonStyle::prominent: SetupButtons::prominent(result); break;
    case ButtonStyle::standardDefault: SetupButtons::returnPresses(result); break;
    }
    return result;
}

namespace {

QPushButton* button(const SetupViewModel::Button& model, std::function<void(ButtonAction)> act) {
    return SetupButtons::make(model, std::move(act));
}

// A stack of feature lines, leading-aligned, 14 apart, 4 down from the subtitle.
QWidget* features(const std::vector<SetupViewModel::Feature>& lines) {
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 4, 0, 0);
    stack->setSpacing(14);
    for (const auto& line : lines) stack->addWidget(new FeatureLine(line, box));
    return box;
}

// The menu-bar icon on its chip beside the sentence on what clicking it shows.
class IconCard final : public QWidget {
public:
    IconCard() {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(14);
        row->addWidget(new Chip(this), 0, Qt::AlignVCenter);
        auto* text = wrapped(T::iconCardText, sized(font(), 13));
        text->setParent(this);
        row->addWidget(text, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        paintBox(*this, ViewStyle::primary(palette(), 0.04), ViewStyle::primary(palette(), 0.08));
    }

private:
    class Chip final : public QWidget {
    public:
        explicit Chip(QWidget* parent) : QWidget(parent) {
            setFixedSize(12 + glyphSize.width() + 12, 28);
            setAccessibleName(QStringLiteral("Ostrel Bridge"));
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            paintBox(*this, ViewStyle::primary(palette(), 0.08), std::nullopt, 6);
            QPainter painter(this);
            const QRect glyph(QPoint(12, (height() - glyphSize.height()) / 2), glyphSize);
            // The template look: the glyph takes the primary colour.
            Symbols::icon(BridgeGlyph::art, palette().color(QPalette::WindowText)).paint(&painter, glyph);
        }

    private:
        static constexpr QSize glyphSize{22, 18};
    };
};

}  // namespace

// ---- StepView ------------------------------------------------------------------

StepView::StepView(AppModelInterface& model, SetupNavigation nav, QWidget* parent)
    : QWidget(parent), model_(model), nav_(std::move(nav)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &AppModelInterface::changed, this, [this] { refresh(); });
}

void StepView::leave() {
    disconnect(&model_, nullptr, this, nullptr);
    hide();
    deleteLater();
}

QString StepView::title() const { return page_ ? page_->title() : QString(); }

void StepView::setPage(StepPage* page, QWidget* forward) {
    {
        // The control that has the focus on the page it replaces hands it on.
        const Focus::Keeper keeper(*this);
        if (page_) Focus::discard(*page_);
        page_ = page;
        layout_->addWidget(page_);
        // A page replacing another on screen shows at once, not on the next turn of the event loop.
        page_->show();
        Accessibility::readAsLaidOut(*this);
    }
    if (forward && Focus::takesTab(*forward)) forward->setFocus(Qt::OtherFocusReason);
}

// ---- Welcome -------------------------------------------------------------------

WelcomeStep::WelcomeStep(AppModelInterface& model, SetupNavigation nav, QWidget* parent)
    : StepView(model, std::move(nav), parent) {
    auto* start = SetupButtons::primary(button(T::getStarted, [this] { nav_.next(); }));
    setPage(new StepPage(QApplication::windowIcon(), T::welcomeTitle, T::welcomeSubtitle,
                         features(SetupViewModel::welcomeFeatures()), {StepPage::Spacer{}, start}));
}

// ---- SoundSwitch ---------------------------------------------------------------

SoundSwitchStep::SoundSwitchStep(AppModelInterface& model, SetupNavigation nav, std::filesystem::path home,
                                 QWidget* parent)
    : StepView(model, std::move(nav), parent), home_(std::move(home)) {
    refresh();
}

void SoundSwitchStep::refresh() {
    auto page = SetupViewModel::soundSwitchPage(model_.project(), model_.soundSwitchInstalled(),
                                                model_.projectUnreadable(), model_.planError(), home_);
    if (page == shown_) return;
    shown_ = page;

    std::vector<QWidget*> rows;
    for (const auto& [kind, check] : page.rows) {
        QWidget* accessory = nullptr;
        if (kind == SetupViewModel::SoundSwitchRow::waiting) {
            accessory = button(T::openSoundSwitch, [this] { model_.openSoundSwitch(); });
        }
        rows.push_back(new CheckRow(check, accessory));
    }
    auto* next = SetupButtons::primary(button(T::continueTitle, [this] { nav_.next(); }));
    next->setEnabled(page.continueEnabled);
    setPage(new StepPage(std::nullopt, T::soundSwitchTitle, T::soundSwitchSubtitle, new RowBox(rows),
                         {StepPage::Spacer{}, SetupButtons::back([this] { nav_.back(); }), next}));
}

// ---- Local network -------------------------------------------------------------

LocalNetworkStep::LocalNetworkStep(AppModelInterface& model, SetupNavigation nav,
                                   std::unique_ptr<Platform::ContinuousWait> wait, QWidget* parent)
    : StepView(model, std::move(nav), parent), wait_(std::move(wait)), serverStarted_(model.serverStarted()) {
    startWait();
    refresh();
}

LocalNetworkStep::Phase LocalNetworkStep::phase() const {
    return SetupViewModel::localNetworkPhase(model_.serverStarted(), model_.server());
}

void LocalNetworkStep::startWait() {
    wait_->stop();
    if (!serverStarted_) return;
    wait_->start(std::chrono::seconds(5), [this] {
        waitedLong_ = true;
        refresh();
    });
}

void LocalNetworkStep::refresh() {
    if (model_.serverStarted() != serverStarted_) {
        serverStarted_ = model_.serverStarted();
        startWait();
    }
    auto page = SetupViewModel::localNetworkPage(phase(), model_.server().serviceName, waitedLong_);
    if (page == shown_) return;
    // Where the Mac now stands on the network is spoken as it comes.
    const auto news = SetupViewModel::localNetworkNews(page);
    const bool newNews = news && (!shown_ || SetupViewModel::localNetworkNews(*shown_) != news);
    shown_ = page;

    using Content = SetupViewModel::LocalNetworkPage::Content;
    QWidget* content = nullptr;
    switch (page.content) {
    case Content::features: content = features(page.features); break;
    case Content::check: content = new RowBox({new CheckRow(*page.check)}); break;
    case Content::denied: {
        auto* title = wrapped(T::deniedTitle, sized(font(), 14, QFont::DemiBold));
        auto* detail = wrapped(T::deniedDetail, sized(font(), 13));
        auto* open = button(T::openSystemSettings,
                            [this] { model_.perform(AppModelInterface::Problem::Action::openLocalNetworkSettings); });
        content = new WarningBox("exclamationmark.triangle.fill", {title, detail, open});
        break;
    }
    }
    std::vector<StepPage::ButtonItem> buttons{StepPage::Spacer{}};
    // Where the page changed within the step, the keyboard goes to its way
    // forward: the last enabled button that goes on.
    QWidget* forward = nullptr;
    for (const auto& each : page.buttons) {
        QPushButton* made = button(each, [this](ButtonAction action) {
            switch (action) {
            case ButtonAction::back: nav_.back(); break;
            case ButtonAction::next: nav_.next(); break;
            case ButtonAction::startServer: model_.startServer(); break;
            case ButtonAction::install:
            case ButtonAction::none: break;
            }
        });
        if (each.enabled && each.action != ButtonAction::back) forward = made;
        buttons.push_back(made);
    }
    const bool changed = shownButtons_ && *shownButtons_ != page.buttons;
    shownButtons_ = page.buttons;
    setPage(new StepPage(std::nullopt, T::localNetworkTitle, T::localNetworkSubtitle, content, buttons),
            changed ? forward : nullptr);
    if (newNews) Accessibility::announce(*this, qtText(*news));
}

// ---- Done ----------------------------------------------------------------------

DoneStep::DoneStep(AppModelInterface& model, SetupNavigation nav, std::function<void()> dismiss, QWidget* parent)
    : StepView(model, std::move(nav), parent), dismiss_(std::move(dismiss)) {
    // The page is built as it comes on screen: read the login item afresh,
    // forget an earlier attempt's error, then seed the box.
    model_.refreshOpenAtLogin();
    model_.setLoginError(std::nullopt);
    openAtLogin_ = SetupViewModel::seededOpenAtLogin(openAtLogin_, model_.setupDone(), model_.openAtLoginChosen(),
                                                     model_.openAtLogin());

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    stack->addWidget(new IconCard);

    auto* login = new QVBoxLayout;
    login->setSpacing(6);
    box_ = new CheckBox(qtText(T::openAtLogin), content);
    box_->setFont(sized(font(), 14, QFont::DemiBold));
    box_->setChecked(openAtLogin_);
    // The user's toggles, by mouse, keyboard or assistive technology; values
    // the page sets itself are set with signals blocked.
    connect(box_, &QCheckBox::toggled, this, [this](bool on) { openAtLogin_ = on; });
    login->addWidget(box_);
    auto* note = wrapped(T::openAtLoginNote, callout(font()));
    setTextColor(*note, &ViewStyle::secondary);
    note->setContentsMargins(20, 0, 0, 0);
    login->addWidget(note);
    error_ = wrapped({}, callout(font()));
    error_->setObjectName(QStringLiteral("loginError"));
    setTextColor(*error_, ViewStyle::stateText(ViewStyle::red()));
    error_->setContentsMargins(20, 0, 0, 0);
    error_->hide();
    login->addWidget(error_);
    stack->addLayout(login);

    auto* done = SetupButtons::primary(button(T::done, [this] { finish(); }));
    setPage(new StepPage(std::nullopt, T::doneTitle, T::doneSubtitle, content,
                         {StepPage::Spacer{}, SetupButtons::back([this] { nav_.back(); }), done}));
    refresh();
}

void DoneStep::refresh() {
    const auto& error = model_.loginError();
    const QString text = error ? qtText(*error) : QString();
    // A refusal is spoken as it appears, and again for each attempt it refuses.
    if (text != error_->text() || attempted_) Accessibility::announce(*this, text);
    attempted_ = false;
    error_->setText(text);
    error_->setVisible(error.has_value());
}

bool DoneStep::finish(AppModelInterface& model, bool& openAtLogin) {
    if (openAtLogin != model.openAtLogin()) {
        model.setOpenAtLogin(openAtLogin);
        if (model.loginError()) {
            openAtLogin = model.openAtLogin();
            return false;
        }
    }
    model.setSetupDone(true);
    return true;
}

void DoneStep::finish() {
    attempted_ = true;
    const bool close = finish(model_, openAtLogin_);
    const QSignalBlocker blocker(box_);
    box_->setChecked(openAtLogin_);
    refresh();
    if (close) dismiss_();
}
