// The panel on a screen too short for it: a program of its own, since its
// screen (1440 × 900 pixels scaled to 1.5×, as a laptop set to larger text)
// is set when the application object is made.
#include "ui/panel/OstrelBridgeApp.h"
#include "ui/panel/PanelView.h"
#include "ui/panel/PanelWidgets.h"

#include "support/TestApplication.h"
#include "ui/common/FakeAppModel.h"
#include "ui/common/FittingScrollArea.h"
#include "ui/common/UiDriving.h"
#include "ui/update/FakeUpdater.h"
#include "ui/update/UpdateBanner.h"
#include "ui/update/UpdateOffer.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using Problem = AppModelInterface::Problem;

QApplication& shortScreenApp() {
    // Qt's offscreen platform takes its screens from a file; windows there
    // get no frame, as popups get none on a desktop.
    static const QString config =
        QDir::temp().filePath(QStringLiteral("ostrel-short-screen-%1.json").arg(QCoreApplication::applicationPid()));
    if (QCoreApplication::instance() == nullptr) {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) qFatal("Can't write the screen configuration");
        file.write(R"({"windowFrameMargins": false, "screens": [{"name": "laptop", "x": 0, "y": 0,
                       "width": 1440, "height": 900, "logicalDpi": 144, "logicalBaseDpi": 96}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    }
    return testApp<QApplication>();
}

Problem longProblem() {
    const std::string sentence =
        "SoundSwitch stopped hearing MIDI after the Mac slept, and this sentence is long enough to wrap.";
    return {Problem::Kind::macSlept(), Problem::Severity::advice, sentence + " " + sentence, std::nullopt};
}

// Taller than the screen, the panel takes the room beside its icon and no
// more, never covers the icon, and keeps the status header and its buttons on
// the screen: what lies between scrolls. While it fits, nothing scrolls.
TEST(ShortScreen, ThePanelFitsBesideItsIconAndKeepsItsHeaderAndButtons) {
    // In points: 960 × 600.
    const QRect area = shortScreenApp().primaryScreen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(960, 600));
    const struct {
        const char* name;
        bool tray;
        QPoint icon;
    } places[] = {
        {"under a tray at the top", true, {area.right() - 20, area.top() + 4}},
        {"above a tray at the bottom", true, {area.right() - 20, area.bottom() - 4}},
        {"a tray in the middle", true, {area.center().x(), area.top() + 150}},
        {"a window, no tray", false, {area.right() - 20, area.top() + 4}},
    };
    for (const auto& place : places) {
        FakeUpdater updater;
        auto* model = new FakeAppModel;
        model->state.setupDone = true;
        model->problemsValue = {longProblem()};
        OstrelBridgeApp app(std::unique_ptr<AppModelInterface>(model), SetupServices::live(), &updater);
        // Where the desktop doesn't say where its icon is, the pointer that clicked it does.
        QCursor::setPos(place.icon);
        app.setTrayProbe([&place] { return place.tray; });
        app.start();
        // An offer that came while the panel was hidden.
        updater.availableValue = offeredRelease();
        updater.publish();
        app.showPanel();
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
        PanelView& panel = app.panel();
        EXPECT_EQ(panel.width(), 360) << place.name;
        EXPECT_EQ(panel.height(), panel.heightForWidth(360)) << place.name;
        EXPECT_FALSE(panel.body()->verticalScrollBar()->isVisible()) << place.name;

        // Cards and notes far taller than the screen; What’s New is pressed.
        for (int i = 0; i < 8; ++i) model->problemsValue.push_back(longProblem());
        std::string notes = "## New";
        for (int i = 0; i < 30; ++i) notes += "\n- " + longProblem().message;
        updater.availableValue->notes = notes;
        emit model->changed();
        updater.publish();
        UpdateOffer* offer = panel.findChild<UpdateBanner*>()->offer();
        ASSERT_NE(offer, nullptr);
        offer->notesButton()->click();
        for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents();

        const QRect shown = panel.frameGeometry();
        const QRect icon(place.icon, QSize(1, 1));
        EXPECT_TRUE(area.contains(shown)) << place.name;
        if (place.tray) {
            EXPECT_FALSE(shown.intersects(icon)) << place.name;
            EXPECT_EQ(shown.height(), std::max(icon.top() - area.top(), area.bottom() - icon.bottom())) << place.name;
        } else {
            EXPECT_EQ(shown.height(), area.height()) << place.name;
        }
        EXPECT_TRUE(panel.body()->verticalScrollBar()->isVisible()) << place.name;
        for (QWidget* kept :
             {static_cast<QWidget*>(panel.statusHeader()), static_cast<QWidget*>(panel.settingsButton()),
              static_cast<QWidget*>(panel.quitButton())}) {
            const QRect inPanel(kept->mapTo(&panel, QPoint(0, 0)), kept->size());
            EXPECT_TRUE(kept->isVisible()) << place.name << ": " << accessibleName(kept);
            EXPECT_TRUE(panel.rect().contains(inPanel)) << place.name << ": " << accessibleName(kept);
        }
        panel.hide();
    }
}

}  // namespace
