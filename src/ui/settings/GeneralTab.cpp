#include "ui/settings/GeneralTab.h"

#include "ui/common/Accessibility.h"
#include "ui/common/CheckBox.h"
#include "ui/common/ShownUpdates.h"
#include "ui/common/ViewStyle.h"
#include "ui/settings/SettingsViewModel.h"
#include "ui/settings/SettingsWidgets.h"
#include "update/AppBundle.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

using ViewStyle::qtText;

namespace {

// The version and build of the application directory this process runs from.
std::string bundleVersion() {
    const auto bundle = AppBundle::running();
    const auto info = bundle ? AppBundle::readInfo(*bundle) : std::nullopt;
    if (!info) return SettingsViewModel::versionText(std::nullopt, std::nullopt);
    return SettingsViewModel::versionText(info->version, info->build);
}

// A toggle with a second line of explanation under its title.
QWidget* toggleWithCaption(QCheckBox* toggle, const QString& caption, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(toggle);
    auto* second = ViewStyle::captionLabel(caption, box);
    second->setContentsMargins(toggle->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6, 0, 0, 0);
    column->addWidget(second);
    return box;
}

}  // namespace

GeneralTab::GeneralTab(AppModelInterface& model, std::function<void()> openSetup, QWidget* parent)
    : QWidget(parent),
      model_(model),
      openAtLogin_(new CheckBox(QStringLiteral("Open at login"), this)),
      loginError_(ViewStyle::plainLabel(this, true)),
      autoOpen_(new CheckBox(QStringLiteral("Open Audio MIDI Setup when an iPad needs enabling"), this)),
      runSetup_(new QPushButton(QStringLiteral("Run setup again…"), this)),
      updateSection_(new QVBoxLayout),
      version_(ViewStyle::plainLabel(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* login = new QGroupBox(this);
    auto* loginColumn = new QVBoxLayout(login);
    loginColumn->addWidget(openAtLogin_);
    loginError_->setFont(ViewStyle::caption(font()));
    ViewStyle::setTextColor(*loginError_, ViewStyle::stateText(ViewStyle::red(), &ViewStyle::groupBox));
    loginError_->hide();
    loginColumn->addWidget(loginError_);
    loginColumn->addWidget(toggleWithCaption(
        autoOpen_,
        QStringLiteral("macOS turns an iPad’s USB-C MIDI off whenever the cable is unplugged, and only Audio MIDI "
                       "Setup’s Enable button turns it back on."),
        login));
    column->addWidget(login);

    auto* setup = new QGroupBox(this);
    auto* setupRow = new QHBoxLayout(setup);
    auto* setupTexts = new QVBoxLayout;
    setupTexts->setSpacing(2);
    auto* setupTitle = ViewStyle::plainLabel(setup);
    setupTitle->setText(QStringLiteral("Setup"));
    setupTexts->addWidget(setupTitle);
    setupTexts->addWidget(ViewStyle::captionLabel(
        QStringLiteral("SoundSwitch, the local network, the connections, Ostrel Pad’s mappings and the iPad, "
                       "checked one step at a time."),
        setup));
    setupRow->addLayout(setupTexts, 1);
    setupRow->addWidget(runSetup_, 0, Qt::AlignVCenter);
    column->addWidget(setup);

    column->addLayout(updateSection_);

    auto* about = new QGroupBox(this);
    auto* aboutForm = new QFormLayout(about);
    version_->setText(qtText(bundleVersion()));
    version_->setAlignment(Qt::AlignRight);
    aboutForm->addRow(QStringLiteral("Version"), version_);
    column->addWidget(about);
    column->addStretch();

    // Both toggles act on every change the user makes, by pointer, Space or
    // an assistive technology's toggle (which never clicks). refresh() shows
    // the model's state with their signals blocked, so that is no change.
    connect(openAtLogin_, &QCheckBox::toggled, this, [this](bool on) {
        attempted_ = true;
        model_.setOpenAtLogin(on);
        // Whatever the model read back: a refused change springs back.
        refresh();
    });
    connect(autoOpen_, &QCheckBox::toggled, this, [this](bool on) { model_.setAutoOpenAudioMIDISetup(on); });
    connect(runSetup_, &QPushButton::clicked, this, [openSetup = std::move(openSetup)] { openSetup(); });
    auto* updates = new ShownUpdates(*this, [this] { refresh(); });
    connect(&model_, &AppModelInterface::changed, updates, &ShownUpdates::changed);
    refresh();
}

void GeneralTab::refresh() {
    {
        const QSignalBlocker loginBlocker(openAtLogin_);
        const QSignalBlocker autoBlocker(autoOpen_);
        openAtLogin_->setChecked(model_.openAtLogin());
        autoOpen_->setChecked(model_.autoOpenAudioMIDISetup());
    }
    const auto& error = model_.loginError();
    const QString text = error ? qtText(*error) : QString();
    // A refusal is spoken as it appears, and again for each attempt it refuses.
    if (text != loginError_->text() || attempted_) Accessibility::announce(*this, text);
    attempted_ = false;
    loginError_->setText(text);
    loginError_->setVisible(error.has_value());
}
