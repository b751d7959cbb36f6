#include "ui/settings/SettingsWindow.h"

#include "ui/common/Accessibility.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/ScrollToFocus.h"
#include "ui/common/ShownUpdates.h"
#include "ui/common/Symbols.h"
#include "ui/settings/DiagnosticsTab.h"
#include "ui/settings/GeneralTab.h"
#include "ui/settings/MappingsTab.h"

#include "mappings/SoundSwitch.h"

#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

using SettingsTab = AppModelInterface::SettingsTab;

// A tab's content scrolls when it is taller than the tab.
QScrollArea* scrolling(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page itself is no stop for Tab: focus goes to its controls, and the
    // area scrolls to whichever has it.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    ScrollToFocus::follow(*area);
    return area;
}

}  // namespace

SettingsWindow::Services SettingsWindow::Services::live(std::function<void()> openSetup) {
    return {std::move(openSetup),
            [processes = SoundSwitch::Services::live().processes] { return processes->soundSwitchIsRunning(); },
            &DateTexts::Context::current};
}

SettingsWindow::SettingsWindow(AppModelInterface& model, Services services, QWidget* parent)
    : QWidget(parent), model_(model), tabBar_(new QTabBar(this)), pages_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));

    general_ = new GeneralTab(model_, services.openSetup);
    mappings_ = new MappingsTab(model_, services.soundSwitchIsRunning, services.dates);
    diagnostics_ = new DiagnosticsTab(model_, services.dates);
    // In the order of the model's tab values.
    tabBar_->addTab(Symbols::icon("gearshape"), QStringLiteral("General"));
    tabBar_->addTab(Symbols::icon("pianokeys"), QStringLiteral("Mappings"));
    tabBar_->addTab(Symbols::icon("waveform.path.ecg"), QStringLiteral("Diagnostics"));
    tabBar_->setExpanding(false);
    // The stack of pages is only layout: a screen reader goes straight to the page.
    Accessibility::layoutOnly(*pages_);
    pages_->addWidget(scrolling(general_, pages_));
    pages_->addWidget(scrolling(mappings_, pages_));
    pages_->addWidget(scrolling(diagnostics_, pages_));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(tabBar_, 0, Qt::AlignHCenter);
    column->addWidget(pages_);

    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        showTab(index);
        model_.setSettingsTab(static_cast<SettingsTab>(index));
    });
    // The keys that switch tabs in tab views: Ctrl+Tab and Ctrl+Page Down to
    // the next, Ctrl+Shift+Tab and Ctrl+Page Up to the previous, round.
    const struct {
        QKeySequence keys;
        int step;
    } switches[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& each : switches) {
        auto* shortcut = new QShortcut(each.keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, step = each.step] { switchTab(step); });
    }

    // Each tab's own size where the screen has room for it; on a shorter
    // screen the tab bar stays and the tab's page gives up what is too much.
    fit_ = new ScreenFit::Keeper(
        *this, [this] { return tabSize(static_cast<SettingsTab>(tabBar_->currentIndex())) + QSize(0, aboveTabs()); },
        [this](const QSize& size) { pages_->setFixedSize(size - QSize(0, aboveTabs())); });

    connect(&model_, &AppModelInterface::changed, this, &SettingsWindow::followModel);
    followModel();
    showTab(tabBar_->currentIndex());
}

int SettingsWindow::aboveTabs() const { return layout()->contentsMargins().top() + tabBar_->sizeHint().height(); }

QSize SettingsWindow::tabSize(SettingsTab tab) {
    return tab == SettingsTab::general ? QSize(620, 520) : QSize(620, 600);
}

void SettingsWindow::showTab(int index) {
    pages_->setCurrentIndex(index);
    fit_->apply();
}

void SettingsWindow::switchTab(int step) {
    const int count = tabBar_->count();
    tabBar_->setCurrentIndex((tabBar_->currentIndex() + step + count) % count);
    // The tab bar takes the keyboard, so that the new tab's name is read and
    // Tab goes on into it.
    tabBar_->setFocus(Qt::TabFocusReason);
}

void SettingsWindow::followModel() {
    // A hidden window takes the model's tab when it shows.
    if (!isVisible()) return;
    const int index = static_cast<int>(model_.settingsTab());
    if (index == tabBar_->currentIndex()) return;
    // Not the user's choice: the model already holds it.
    const QSignalBlocker blocker(tabBar_);
    tabBar_->setCurrentIndex(index);
    showTab(index);
}

void SettingsWindow::setVisible(bool visible) {
    // Missed changes are applied while still hidden: rows and cards made now
    // show with the window, and it takes its size before it appears.
    if (visible && !isVisible()) {
        ShownUpdates::catchUpWithin(*this);
        // The Updates section came after the General tab was made.
        Accessibility::readAsLaidOut(*this);
    }
    QWidget::setVisible(visible);
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    model_.refreshPlan();
    model_.refreshBackups();
    model_.refreshOpenAtLogin();
    followModel();
}
