#include "ui/panel/ModelFactory.h"
#include "ui/panel/OstrelBridgeApp.h"
#include "update/UpdateHelper.h"

#include <QApplication>

int main(int argc, char** argv) {
    // A relaunch helper ends inside this call, before any Qt object exists.
    UpdateHelper::runIfRequested(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel Bridge"));

    // Builds the one model, which owns the updater; closing its windows never
    // ends the application.
    std::unique_ptr<AppModel> model = makeAppModel();
    UpdaterInterface* const updater = &model->updater();
    OstrelBridgeApp bridge(std::move(model), SetupServices::live(), updater);
    bridge.start();
    QApplication::exec();
    return 0;
}
