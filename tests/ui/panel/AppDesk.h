#pragma once

#include "ui/panel/OstrelBridgeApp.h"

#include "support/TestApplication.h"
#include "ui/common/FakeAppModel.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/update/FakeUpdater.h"

#include <QApplication>
#include <QPushButton>

#include <memory>

// Lets queued work (rows shown, notices posted) run.
inline void settle() {
    for (int turn = 0; turn < 4; ++turn) QCoreApplication::processEvents();
}

// The application, set up, over a fake model and updater, with or without a tray.
struct AppDesk {
    FakeUpdater updater;
    FakeAppModel* model = new FakeAppModel;
    OstrelBridgeApp app;

    explicit AppDesk(bool tray = false) : app(adopt(model), SetupServices::live(), &updater) {
        app.setTrayProbe([tray] { return tray; });
        app.start();
    }
    static std::unique_ptr<AppModelInterface> adopt(FakeAppModel* model) {
        testApp<QApplication>();
        model->state.setupDone = true;
        return std::unique_ptr<AppModelInterface>(model);
    }
    SettingsWindow& settings() const { return static_cast<SettingsWindow&>(app.settingsWindow()); }
    void publish() {
        emit model->changed();
        updater.publish();
        settle();
    }
    // The window's shown button of that title.
    static QPushButton* button(QWidget& window, const QString& title) {
        for (QPushButton* each : window.findChildren<QPushButton*>())
            if (each->isVisible() && each->text() == title) return each;
        return nullptr;
    }
};
