/*
 * Builds a settings page from group boxes and keeps its two toggles and its error line in step
 * with the model. Clicks go to the model's setters, and the model's state comes back through
 * refresh(), run at the end of construction, on the model's changed signal and after a click on
 * the login toggle. The model is held by reference and must outlive the page. The version is read
 * from the bundle once, during construction.
 */
#include "ui/menu/GeneralTab.h"

#include "ui/menu/SettingsViewModel.h"
#include "ui/menu/SettingsWidgets.h"
#include "ui/menu/ViewStyle.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

using ViewStyle::qtText;

namespace {

// The application's version and build as its Contents/Info.plist gives them.
std::string bundleVersion() {
    // The executable lies in Contents/MacOS, so one folder up is Contents. If the file can't be
    // opened, both values stay empty and versionText() is given two empty optionals.
    QFile file(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Info.plist")));
    std::optional<std::string> shortVersion;
    std::optional<std::string> build;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // Stays null when the bytes can't be parsed; the lambda below checks for that before each
        // lookup.
        plist_t root = nullptr;
        plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
        // Frees the whole tree at the end of this block. The strings returned by the lambda are
        // copies, so they outlast it.
        const std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
        const auto text = [root](const char* key) -> std::optional<std::string> {
            if (!root || plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
            // The node still belongs to the dictionary and must not be freed on its own.
            plist_t node = plist_dict_get_item(root, key);
            if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
            char* value = nullptr;
            // The library allocates this string for the caller, so it is copied and then released
            // with free().
            plist_get_string_val(node, &value);
            if (!value) return std::nullopt;
            std::string result(value);
            std::free(value);
            return result;
        };
        shortVersion = text("CFBundleShortVersionString");
        build = text("CFBundleVersion");
    }
    return SettingsViewModel::versionText(shortVersion, build);
}

// A toggle with a second line of explanation under its title.
QWidget* toggleWithCaption(QCheckBox* toggle, const QString& caption, QWidget* parent) {
    // Adding the toggle to this layout makes the box its parent, whatever parent it was created
    // with.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(toggle);
    auto* second = SettingsWidgets::captionLabel(caption, box);
    // Indents the caption past the toggle's indicator so that it starts near the title's text: an
    // indicator 14 wide gives a margin of 20.
    second->setContentsMargins(toggle->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6, 0, 0, 0);
    column->addWidget(second);
    return box;
}

}  // namespace

GeneralTab::GeneralTab(AppModelInterface& model, std::function<void()> openSetup, QWidget* parent)
    : QWidget(parent),
      model_(model),
      openAtLogin_(new QCheckBox(QStringLiteral("Open at login"), this)),
      loginError_(ViewStyle::plainLabel(this, true)),
      autoOpen_(new QCheckBox(QStringLiteral("Open Audio MIDI Setup when an iPad needs enabling"), this)),
      runSetup_(new QPushButton(QStringLiteral("Run setup again…"), this)),
      updateSection_(new QVBoxLayout),
      version_(ViewStyle::plainLabel(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* login = new QGroupBox(this);
    auto* loginColumn = new QVBoxLayout(login);
    loginColumn->addWidget(openAtLogin_);
    loginError_->setFont(SettingsWidgets::caption(font()));
    SettingsWidgets::setTextColor(*loginError_, SettingsWidgets::color(SettingsViewModel::Tone::red, palette()));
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
    setupTexts->addWidget(SettingsWidgets::captionLabel(
        QStringLiteral("SoundSwitch, the local network, the connections, Ostrel Pad’s mappings and the iPad, "
                       "checked one step at a time."),
        setup));
    // The texts take the spare width through the stretch of 1; the button keeps its own.
    setupRow->addLayout(setupTexts, 1);
    setupRow->addWidget(runSetup_, 0, Qt::AlignVCenter);
    column->addWidget(setup);

    // Still empty at this point; it holds the place between the setup and version boxes for
    // whatever is added to it.
    column->addLayout(updateSection_);

    auto* about = new QGroupBox(this);
    auto* aboutForm = new QFormLayout(about);
    version_->setText(qtText(bundleVersion()));
    version_->setAlignment(Qt::AlignRight);
    aboutForm->addRow(QStringLiteral("Version"), version_);
    column->addWidget(about);
    // Takes the spare height, so the boxes stay together at the top of a tall window.
    column->addStretch();

    // Both toggles act on the user's click only; the model's state is shown
    // by refresh(), which moves them without a click.
    connect(openAtLogin_, &QCheckBox::clicked, this, [this](bool on) {
        model_.setOpenAtLogin(on);
        // Whatever the model read back: a refused change springs back.
        refresh();
    });
    // No read-back here: the box keeps the clicked state until the next refresh().
    connect(autoOpen_, &QCheckBox::clicked, this, [this](bool on) { model_.setAutoOpenAudioMIDISetup(on); });
    // The callback is moved into the connection and can't be used in the constructor afterwards.
    // It must not be empty, or the click would throw.
    connect(runSetup_, &QPushButton::clicked, this, [openSetup = std::move(openSetup)] { openSetup(); });
    connect(&model_, &AppModelInterface::changed, this, &GeneralTab::refresh);
    // Comes last, when every widget it touches exists.
    refresh();
}

void GeneralTab::refresh() {
    {
        // setChecked() emits toggled, though not clicked; the blockers keep that from reaching
        // listeners while the model's state is copied in. They end with this inner block.
        const QSignalBlocker loginBlocker(openAtLogin_);
        const QSignalBlocker autoBlocker(autoOpen_);
        openAtLogin_->setChecked(model_.openAtLogin());
        autoOpen_->setChecked(model_.autoOpenAudioMIDISetup());
    }
    const auto& error = model_.loginError();
    // Without an error the text is emptied as well as hidden, so no old message lingers, and the
    // hidden label takes no room in the layout.
    loginError_->setText(error ? qtText(*error) : QString());
    loginError_->setVisible(error.has_value());
}
