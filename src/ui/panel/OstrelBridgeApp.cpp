#include "ui/panel/OstrelBridgeApp.h"

#include "ui/common/BridgeGlyph.h"
#include "ui/common/Focus.h"
#include "ui/common/FocusRing.h"
#include "ui/common/ShownUpdates.h"
#include "ui/panel/PanelPlacement.h"
#include "ui/panel/PanelView.h"
#include "ui/panel/TrayIcon.h"
#include "ui/settings/GeneralTab.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/update/UpdateBanner.h"
#include "ui/update/UpdateSection.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

OstrelBridgeApp::OstrelBridgeApp(std::unique_ptr<AppModelInterface> model, SetupServices setupServices,
                                 UpdaterInterface* updater, QObject* parent)
    : QObject(parent), model_(std::move(model)), glyph_(BridgeGlyph::menuBar()) {
    // The application lives in the tray, or in its panel where there is no
    // tray: its other windows come and go.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(glyph_);
    // Whatever has the keyboard focus shows it, in every window.
    new FocusRing(this);

    PanelView::Navigation navigation{
        [this] { showSettings(); },
        [this] { openSetup(); },
        [this] { quit(); },
    };
    panel_ = std::make_unique<PanelView>(*model_, std::move(navigation));
    panel_->setWindowTitle(QStringLiteral("Ostrel Bridge"));
    panel_->setObjectName(QStringLiteral("panel"));
    panel_->installEventFilter(this);
    panel_->setHeightLimit([this] { return panelHeightLimit(); });

    auto settings = std::make_unique<SettingsWindow>(*model_, SettingsWindow::Services::live([this] { openSetup(); }));
    if (updater) {
        // The Pads connected at the moment the user asks for the update.
        UpdateOffer::ConnectedPads pads = [model = model_.get()] {
            UpdaterInterface::PadSet ids;
            for (const auto& client : model->server().clients) ids.insert(client.id);
            return ids;
        };
        panel_->updateBannerSlot()->addWidget(new UpdateBanner(*updater, pads, panel_.get()));
        settings->generalTab()->updateSectionSlot()->addWidget(new UpdateSection(*updater, pads, {}));
    }
    settings_ = std::move(settings);

    setup_ = std::make_unique<SetupWindow>(*model_, std::move(setupServices));
    // Without a tray the panel is the window that stays when setup closes:
    // it comes forward as it opens, at its first control.
    connect(setup_.get(), &SetupWindow::closed, this, [this] {
        if (settled_ && !popup_ && panel_) showPanel();
    });

    menu_ = std::make_unique<QMenu>();
    menu_->addAction(QStringLiteral("Ostrel Bridge"), this, &OstrelBridgeApp::showPanel);
    menu_->addAction(QStringLiteral("Settings…"), this, &OstrelBridgeApp::showSettings);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Quit"), this, &OstrelBridgeApp::quit);

    tray_ = new TrayIcon(*menu_, this);
    showsWarning_ = model_->needsAttention();
    showAttention();
    connect(tray_, &TrayIcon::triggered, this, [this] {
        if (panel_->isVisible()) {
            panel_->hide();
        } else {
            showPanel();
        }
    });
    connect(model_.get(), &AppModelInterface::changed, this, &OstrelBridgeApp::followAttention);
    connect(tray_, &TrayIcon::placeChanged, this, &OstrelBridgeApp::followTray);

    // For a tray probe set by the caller, which says nothing when it changes.
    trayWatch_ = new QTimer(this);
    trayWatch_->setInterval(1000);
    connect(trayWatch_, &QTimer::timeout, this, &OstrelBridgeApp::followTray);
}

OstrelBridgeApp::~OstrelBridgeApp() {
    // The views read the model: they go first.
    panel_.reset();
    settings_.reset();
    setup_.reset();
}

void OstrelBridgeApp::setTrayProbe(std::function<bool()> trayAvailable) { trayProbe_ = std::move(trayAvailable); }

void OstrelBridgeApp::setIconFolder(const QString& folder) { tray_->setIconFolder(folder); }

void OstrelBridgeApp::start() {
    // To a StatusNotifierItem host, or into an X11 tray, once the desktop
    // has said which it has: at once, or when its bus answers.
    tray_->show();
    if (const std::optional<bool> tray = trayFound()) settle(*tray);
}

std::optional<bool> OstrelBridgeApp::trayFound() const {
    if (trayProbe_) return trayProbe_();
    const std::optional<TrayIcon::Place> place = tray_->place();
    if (!place) return std::nullopt;
    return *place != TrayIcon::Place::none;
}

void OstrelBridgeApp::settle(bool tray) {
    settled_ = true;
    if (tray) {
        becomePopup();
    } else {
        showPanel();
        // A desktop panel may start after the application (both from
        // autostart). The tray icon says when one comes; a probe that a
        // caller set may change its answer at any moment.
        if (trayProbe_) trayWatch_->start();
    }
    if (!model_->setupDone()) openSetup();
}

void OstrelBridgeApp::present() {
    if (model_->setupDone()) {
        showPanel();
    } else {
        openSetup();
    }
}

void OstrelBridgeApp::followTray() {
    const std::optional<bool> tray = trayFound();
    if (!tray) return;
    if (!settled_) {
        settle(*tray);
    } else if (*tray && !popup_) {
        becomePopup();
    }
}

void OstrelBridgeApp::becomePopup() {
    trayWatch_->stop();
    popup_ = true;
    // A popup closes by itself on a click outside it. A panel the user is
    // looking at stays a window until it is closed; showPanel() turns it
    // into the popup the next time.
    if (!panel_->isVisible()) panel_->setWindowFlags(Qt::Popup);
}

bool OstrelBridgeApp::eventFilter(QObject* watched, QEvent* event) {
    // Without a tray, a closed panel would leave the application running
    // with no window and no icon to bring it back.
    // Quits once the close is done, not from inside it.
    if (watched == panel_.get() && event->type() == QEvent::Close && !popup_)
        QMetaObject::invokeMethod(this, &OstrelBridgeApp::quit, Qt::QueuedConnection);
    if (watched == panel_.get() && panel_->isVisible()) {
        switch (event->type()) {
        // A popup that grows with its content stays beside its icon: above a
        // tray at the bottom it grows upwards.
        case QEvent::Resize: placePanel(); break;
        // Once the window manager has framed or moved the window, its height
        // limit is known anew.
        case QEvent::Show:
        case QEvent::Move:
            if (!popup_) panel_->fitToContent();
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void OstrelBridgeApp::followAttention() {
    const bool warning = model_->needsAttention();
    if (warning == showsWarning_) return;
    showsWarning_ = warning;
    showAttention();
}

void OstrelBridgeApp::showAttention() {
    // The tooltip is what the desktop tells a screen reader about the icon,
    // so it says in words what the triangle says.
    tray_->setState(showsWarning_, showsWarning_ ? QStringLiteral("Ostrel Bridge · Needs attention")
                                                 : QStringLiteral("Ostrel Bridge"));
}

void OstrelBridgeApp::showPanel() {
    if (popup_) {
        if (!panel_->windowFlags().testFlag(Qt::Popup)) panel_->setWindowFlags(Qt::Popup);
        // Its content as it is now, to size and place it before it shows.
        ShownUpdates::catchUpWithin(*panel_);
        panel_->fitToContent();
        placePanel();
        // The keyboard starts at the first control, and a screen reader reads
        // it: it finds a popup's content through the focus alone.
        if (QWidget* first = Focus::firstControl(*panel_)) first->setFocus(Qt::PopupFocusReason);
        panel_->show();
    } else {
        // As a window too: a screen reader reads what stands above a control
        // that the keyboard starts lower down at.
        if (QWidget* first = Focus::firstControl(*panel_)) first->setFocus(Qt::OtherFocusReason);
        bringForward(*panel_);
    }
}

QRect OstrelBridgeApp::iconGeometry() const {
    // Where the desktop does not say, the pointer that clicked the icon stands for it.
    // A StatusNotifierItem host says where it was clicked.
    const QRect icon = tray_->geometry();
    return icon.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : icon;
}

QRect OstrelBridgeApp::availableArea(const QPoint& at) const {
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = panel_->screen();
    return screen ? screen->availableGeometry() : QRect();
}

int OstrelBridgeApp::panelHeightLimit() const {
    // Less whatever frame the window system puts around it (known once shown).
    const QRect frame = panel_->frameGeometry();
    const int framing = frame.height() - panel_->height();
    if (popup_) {
        const QRect icon = iconGeometry();
        return PanelPlacement::room(icon, availableArea(icon.center())) - framing;
    }
    const QRect area = availableArea(frame.center());
    return area.isEmpty() ? QWIDGETSIZE_MAX : area.height() - framing;
}

void OstrelBridgeApp::placePanel() {
    const QRect frame = panel_->frameGeometry();
    if (popup_) {
        const QRect icon = iconGeometry();
        panel_->move(PanelPlacement::position(icon, availableArea(icon.center()), frame.size()));
        return;
    }
    // A window that grows past the bottom of the screen moves up, so that its
    // buttons stay on the screen.
    const QRect area = availableArea(frame.center());
    if (area.isEmpty() || frame.bottom() <= area.bottom()) return;
    panel_->move(frame.x(), std::max(area.top(), frame.y() - (frame.bottom() - area.bottom())));
}

void OstrelBridgeApp::bringForward(QWidget& window) {
    if (popup_ && &window != panel_.get()) panel_->hide();
    // A minimised window is still shown as far as show() knows: it has to be
    // restored, or a second start or a menu item would seem to do nothing.
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void OstrelBridgeApp::showSettings() { bringForward(*settings_); }

void OstrelBridgeApp::openSetup() { bringForward(*setup_); }

void OstrelBridgeApp::quit() { QCoreApplication::quit(); }
