#include "platform/SingleInstance.h"
#include "ui/panel/ModelFactory.h"
#include "ui/panel/OstrelBridgeApp.h"
#include "update/UpdateHelper.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // A relaunch helper ends inside this call, before any Qt object exists.
    UpdateHelper::runIfRequested(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel Bridge"));

    // One copy per user: a second start brings the first forward and ends
    // before it builds a model, so it never serves, advertises or writes the
    // preferences.
    Platform::SingleInstance instance(QStringLiteral("ostrel-bridge"));
    switch (instance.claim()) {
    case Platform::SingleInstance::Claim::first: break;
    case Platform::SingleInstance::Claim::handedOver: return 0;
    case Platform::SingleInstance::Claim::unanswered:
        std::fputs(
            "Ostrel Bridge is already running but didn’t answer. Quit it, or end its process, and start "
            "it again.\n",
            stderr);
        return 1;
    }

    // Builds the one model, which owns the updater; closing its windows never
    // ends the application.
    std::unique_ptr<AppModel> model = makeAppModel();
    UpdaterInterface* const updater = &model->updater();
    OstrelBridgeApp bridge(std::move(model), SetupServices::live(), updater);
    QObject::connect(&instance, &Platform::SingleInstance::activated, &bridge, &OstrelBridgeApp::present);
    bridge.start();
    QApplication::exec();
    return 0;
}
