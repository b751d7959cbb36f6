// The windows follow a desktop colour scheme changed while they are open.
#include "ui/panel/OstrelBridgeApp.h"
#include "ui/panel/PanelView.h"

#include "support/TestApplication.h"
#include "ui/common/Contrast.h"
#include "ui/common/FakeAppModel.h"
#include "ui/common/Schemes.h"
#include "ui/common/Symbols.h"
#include "ui/common/ViewStyle.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/setup/SetupSteps.h"
#include "ui/update/FakeUpdater.h"
#include "ui/update/UpdateBanner.h"
#include "ui/update/UpdateOffer.h"
#include "ui/update/UpdateStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

using Problem = AppModelInterface::Problem;
using RouteRow = AppModelInterface::RouteRow;
using Step = SetupView::Step;

void settle() {
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
}

// A colour that says a state (green, orange, red, yellow) or marks something
// (the accent), rather than a shade of the text colour.
bool coloured(const QColor& colour) { return colour.hsvSaturation() > 60; }

// Every text and symbol shown in `window` stands out from the window in the
// palette of now, a text in a state's colour ("Installed", a result) as far
// as a text must and a coloured symbol as far as a symbol must, and every
// prominent button and link is drawn in that palette's colours: nothing keeps
// a colour worked out from an earlier scheme.
void expectFollows(QWidget& window, const QPalette& scheme, const std::string& where) {
    const QColor behind = scheme.color(QPalette::Window);
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->textFormat() != Qt::PlainText || label->text().isEmpty()) continue;
        const QColor colour = label->palette().color(QPalette::WindowText);
        // In a section of a form, the style's shade of a group box lies behind.
        bool inSection = false;
        for (const QWidget* each = label->parentWidget(); each != &window; each = each->parentWidget())
            inSection = inSection || qobject_cast<const QGroupBox*>(each) != nullptr;
        const QColor under = inSection ? ViewStyle::groupBox(scheme) : behind;
        EXPECT_GE(Contrast::ratio(Contrast::over(colour, under), under), coloured(colour) ? 4.5 : 3.0)
            << where << ": \"" << label->text().toStdString() << "\"";
    }
    for (const SymbolView* symbol : window.findChildren<SymbolView*>()) {
        if (!symbol->isVisible()) continue;
        const QColor colour = symbol->colour();
        EXPECT_GE(Contrast::ratio(Contrast::over(colour, behind), behind), coloured(colour) ? 3.0 : 2.5)
            << where << ": symbol " << symbol->name();
    }
    const ViewStyle::ProminentLook prominent = ViewStyle::prominentLook(scheme);
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!button->isVisible() || !button->styleSheet().contains(QStringLiteral("QPushButton:disabled"))) continue;
        EXPECT_TRUE(button->styleSheet().contains(prominent.disabledText.name()))
            << where << ": " << button->text().toStdString();
    }
}

TEST(Scheme, OpenWindowsFollowASchemeChangedWhileTheyShow) {
    testApp<QApplication>();
    QApplication::setPalette(Schemes::light());
    FakeUpdater updater;
    updater.availableValue = offeredRelease();
    updater.availableValue->notes = "- Faster sync, see [the release page](https://example.com/r)";
    auto* model = new FakeAppModel;
    model->state.setupDone = false;
    model->problemsValue = {{Problem::Kind::macSlept(), Problem::Severity::advice, "SoundSwitch stopped hearing MIDI.",
                             Problem::Action::restartSoundSwitch}};
    model->checklistValue = {{"soundswitch", "SoundSwitch", "not open", std::nullopt, false,
                              AppModelInterface::CheckItem::Button{"Open", Problem::Action::openSoundSwitch}}};
    model->rowsValue = {RouteRow{.kind = RouteRow::Kind::usb,
                                 .device = "iPad",
                                 .enabled = true,
                                 .install = RouteRow::Install::missing,
                                 .live = RouteRow::Live::offline},
                        RouteRow{.kind = RouteRow::Kind::mac,
                                 .device = "Ostrel Pad",
                                 .enabled = true,
                                 .install = RouteRow::Install::installed,
                                 .live = RouteRow::Live::online}};
    model->state.devices = {"iPad", "Ostrel Pad"};
    model->state.message = AppModelInterface::Message{"Installed for USB-C. A backup was saved first.", false};
    OstrelBridgeApp app(std::unique_ptr<AppModelInterface>(model), SetupServices::live(), &updater);
    app.setTrayProbe([] { return false; });
    app.start();
    app.showSettings();
    settle();
    app.panel().findChild<UpdateBanner*>()->offer()->notesButton()->click();
    settle();

    const auto look = [&](const QPalette& scheme, const std::string& name) {
        expectFollows(app.panel(), scheme, name + " panel");
        // The compact offer's links stand out from its card, the full offer's from the window.
        const QColor link = ViewStyle::link(scheme, UpdateStyle::offerCardFill(scheme));
        bool linked = false;
        for (const QLabel* label : app.panel().findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(QStringLiteral("example.com/r"))) {
                EXPECT_TRUE(label->text().contains(link.name())) << name;
                linked = true;
            }
        EXPECT_TRUE(linked) << name;
        auto& settings = static_cast<SettingsWindow&>(app.settingsWindow());
        for (int tab = 0; tab < settings.tabBar()->count(); ++tab) {
            settings.tabBar()->setCurrentIndex(tab);
            settle();
            expectFollows(settings, scheme, name + " settings tab " + std::to_string(tab));
        }
        for (const Step step : {Step::welcome, Step::soundSwitch, Step::localNetwork, Step::routes, Step::install,
                                Step::connect, Step::done}) {
            app.setupWindow().go(step);
            settle();
            expectFollows(app.setupWindow(), scheme, name + " setup step " + std::to_string(static_cast<int>(step)));
        }
    };
    look(Schemes::light(), "light");
    QApplication::setPalette(Schemes::dark());
    settle();
    look(Schemes::dark(), "dark, changed while open");
    QApplication::setPalette(Schemes::light());
    settle();
    look(Schemes::light(), "light again");
}

}  // namespace
