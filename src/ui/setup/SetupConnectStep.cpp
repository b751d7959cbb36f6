#include "ui/setup/SetupConnectStep.h"

#include "ui/common/ViewStyle.h"
#include "ui/setup/SetupBlocks.h"
#include "ui/setup/SetupTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SetupStyle;
using SetupViewModel::ConnectAccessory;
using ViewStyle::qtText;
namespace T = SetupTexts;

ConnectStep::ConnectStep(AppModelInterface& model, SetupNavigation nav, std::unique_ptr<Platform::ContinuousWait> wait,
                         QWidget* parent)
    : StepView(model, std::move(nav), parent), wait_(std::move(wait)) {
    // The wait belongs to the page: it ends with it, and a new page waits anew.
    wait_->start(std::chrono::seconds(20), [this] {
        waitedLong_ = true;
        refresh();
    });
    refresh();
}

void ConnectStep::act(const ConnectAccessory& accessory) {
    using Action = ConnectAccessory::Action;
    switch (accessory.action) {
    case Action::openLocalNetworkSettings:
        model_.perform(AppModelInterface::Problem::Action::openLocalNetworkSettings);
        break;
    case Action::startServer: model_.startServer(); break;
    case Action::openAudioMIDISetup: model_.openAudioMIDISetup(); break;
    case Action::install:
        if (accessory.tick) model_.setRoute(accessory.device, true);
        nav_.go(SetupView::Step::install);
        break;
    case Action::tickAndInstall:
        model_.setRoute(accessory.device, true);
        nav_.go(SetupView::Step::install);
        break;
    case Action::restartSoundSwitch: model_.restartSoundSwitch(); break;
    case Action::openSoundSwitch: model_.openSoundSwitch(); break;
    }
}

QWidget* ConnectStep::check(const SetupViewModel::ConnectCheck& check) {
    QPushButton* accessory = nullptr;
    if (check.accessory) {
        accessory = SetupButtons::push(check.accessory->title, [this, a = *check.accessory] { act(a); });
        accessory->setEnabled(check.accessory->enabled);
    }
    return new CheckRow(check.check, accessory);
}

void ConnectStep::refresh() {
    SetupViewModel::ConnectInput in;
    const auto& server = model_.server();
    in.clients = server.clients.size();
    in.libraryRead = server.library.has_value();
    in.localNetworkDenied = server.localNetworkDenied;
    in.serverStarted = model_.serverStarted();
    in.heard = model_.heardRoutes();
    for (const auto& row : in.heard) {
        if (model_.reaches(row)) {
            in.reached = row;
            break;
        }
    }
    in.planKnown = model_.plan().has_value();
    in.usbIPadsNotEnabled = model_.usbIPadsNotEnabled();
    in.soundSwitchRunning = model_.soundSwitchRunning();
    in.soundSwitchNeedsRestart = model_.soundSwitchNeedsRestart();
    in.restartingSoundSwitch = model_.restartingSoundSwitch();
    in.busy = model_.busy();
    in.soundSwitchInstalled = model_.soundSwitchInstalled();
    in.project = model_.project();
    in.waitedLong = waitedLong_;
    auto page = SetupViewModel::connectPage(in);
    if (page == shown_) return;
    shown_ = page;

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(new RowBox({check(page.found), check(page.heard), check(page.soundSwitch)}));
    if (page.hint) {
        auto* hint = new QWidget(content);
        hint->setObjectName(QStringLiteral("hint"));
        auto* row = new QHBoxLayout(hint);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* text = wrapped(T::notFoundHint, callout(font()));
        setTextColor(*text, &ViewStyle::secondary);
        row->addWidget(text, 1, Qt::AlignTop);
        // A link-style button: no bezel, the link colour, readable on the window.
        auto* link = new QPushButton(qtText(T::openSystemSettings), hint);
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setFont(callout(font()));
        ViewStyle::followPalette(*link, [link] {
            const QPalette inherited = ViewStyle::inheritedPalette(*link);
            const QString sheet =
                QStringLiteral("QPushButton { color: %1; border: none; padding: 0; text-align: left; }")
                    .arg(ViewStyle::link(inherited, ViewStyle::window(inherited)).name());
            if (link->styleSheet() != sheet) link->setStyleSheet(sheet);
        });
        connect(link, &QPushButton::clicked, this,
                [this] { model_.perform(AppModelInterface::Problem::Action::openLocalNetworkSettings); });
        row->addWidget(link, 0, Qt::AlignTop);
        stack->addWidget(hint);
    }

    std::vector<StepPage::ButtonItem> buttons{StepPage::Spacer{}, SetupButtons::back([this] { nav_.back(); })};
    if (!page.allGood) buttons.push_back(SetupButtons::push(T::skip, [this] { nav_.next(); }));
    auto* next = SetupButtons::primary(SetupButtons::push(T::continueTitle, [this] { nav_.next(); }));
    next->setEnabled(page.allGood);
    buttons.push_back(next);
    setPage(new StepPage(std::nullopt, T::connectTitle, T::connectSubtitle, content, buttons));
}
