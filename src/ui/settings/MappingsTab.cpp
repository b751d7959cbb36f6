#include "ui/settings/MappingsTab.h"

#include "ui/common/Accessibility.h"
#include "ui/common/BusyButton.h"
#include "ui/common/CheckBox.h"
#include "ui/common/Focus.h"
#include "ui/common/ShownUpdates.h"
#include "ui/common/Symbols.h"
#include "ui/common/ViewStyle.h"
#include "ui/settings/RestoreSheet.h"
#include "ui/settings/SettingsViewModel.h"
#include "ui/settings/SettingsWidgets.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using SettingsViewModel::Tone;
using ViewStyle::qtText;

// ---- RouteRowView ---------------------------------------------------------------------

namespace {

// A device name on a faint rounded box, in the secondary colour.
class Chip final : public QLabel {
public:
    explicit Chip(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setContentsMargins(7, 2, 7, 2);
        ViewStyle::setTextColor(*this, &ViewStyle::secondary);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ViewStyle::primary(palette(), 0.08));
            painter.drawRoundedRect(QRectF(rect()), 5, 5);
        }
        QLabel::paintEvent(event);
    }
};

}  // namespace

RouteRowView::RouteRowView(const AppModelInterface::RouteRow& row, std::function<void(bool)> ticked, QWidget* parent)
    : QWidget(parent), checkbox_(new CheckBox(this)), dot_(new Dot(6, 6, this)) {
    const SettingsViewModel::RouteLook look = SettingsViewModel::routeLook(row);
    setObjectName(qtText(row.id()));

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    checkbox_->setChecked(row.enabled);
    checkbox_->setAccessibleName(qtText(look.title));
    // Connected after the row's own value is set: only the user's changes
    // tick, whichever way they come (an assistive toggle never clicks).
    connect(checkbox_, &QCheckBox::toggled, this, [ticked = std::move(ticked)](bool on) { ticked(on); });
    line->addWidget(checkbox_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    auto* title = ViewStyle::plainLabel(this);
    title->setText(qtText(look.title));
    title->setFont(ViewStyle::weighted(font(), QFont::Medium));
    first->addWidget(title);
    if (look.chip) {
        chip_ = new Chip(this);
        chip_->setText(qtText(*look.chip));
        chip_->setToolTip(QStringLiteral("Its device name in SoundSwitch"));
        chip_->setFont(ViewStyle::weighted(ViewStyle::caption(font()), QFont::Medium));
        first->addWidget(chip_);
    }
    first->addStretch();
    texts->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(5);
    dot_->setColour(SettingsWidgets::markColour(look.dot));
    Accessibility::nameImage(*dot_, qtText(SettingsViewModel::liveDotMeaning(look.dot)));
    second->addWidget(dot_, 0, Qt::AlignVCenter);
    second->addWidget(ViewStyle::captionLabel(qtText(look.liveText), this, false));
    second->addStretch();
    texts->addLayout(second);
    line->addLayout(texts, 1);

    if (look.install) {
        auto* symbol = new SymbolView(look.install->symbol, SettingsWidgets::markColour(look.install->tone), 14, this);
        // The words beside it say the same.
        Accessibility::decorative(*symbol);
        line->addWidget(symbol);
        install_ = ViewStyle::plainLabel(this);
        install_->setText(qtText(look.install->text));
        ViewStyle::setTextColor(*install_, SettingsWidgets::colour(look.install->tone));
        line->addWidget(install_);
    }
}

QString RouteRowView::chip() const { return chip_ ? chip_->text() : QString(); }

QString RouteRowView::installText() const { return install_ ? install_->text() : QString(); }

// ---- MappingsTab ----------------------------------------------------------------------

MappingsTab::MappingsTab(AppModelInterface& model, std::function<bool()> soundSwitchIsRunning,
                         std::function<DateTexts::Context()> dates, QWidget* parent)
    : QWidget(parent),
      model_(model),
      soundSwitchIsRunning_(std::move(soundSwitchIsRunning)),
      dates_(std::move(dates)),
      rowsLayout_(new QVBoxLayout),
      progress_(new OutcomeLine(this)),
      installButton_(new BusyButton(QStringLiteral("Install"), this)),
      planError_(new OutcomeLine(this)),
      message_(new OutcomeLine(this)),
      backups_(new FormSection(QStringLiteral("Backups"), this)),
      restoreButton_(new QPushButton(QStringLiteral("Restore a backup…"), this)),
      revealButton_(new QPushButton(QStringLiteral("Show in Finder"), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);

    auto* connections = new QGroupBox(QStringLiteral("Connections"), this);
    rowsLayout_->setSpacing(4);
    connections->setLayout(rowsLayout_);
    column->addWidget(connections);
    column->addWidget(ViewStyle::captionLabel(
        QStringLiteral("SoundSwitch sees the iPad as a different device over USB-C and over Wi-Fi, so Ostrel Pad’s "
                       "mappings are installed for each connection that’s ticked. One nobody uses does no harm."),
        this));
    column->addSpacing(8);

    auto* installBox = new QGroupBox(this);
    auto* installColumn = new QVBoxLayout(installBox);
    auto* installRow = new QHBoxLayout;
    installRow->setSpacing(12);
    installRow->addWidget(
        ViewStyle::captionLabel(QStringLiteral("Mappings tell SoundSwitch what each button in Ostrel Pad does. "
                                               "Installing closes and reopens SoundSwitch if it’s open; a backup "
                                               "is saved first."),
                                installBox),
        1);
    installRow->addWidget(progress_);
    // Prominent, but not the window's default: Return doesn't press it.
    ViewStyle::prominent(*installButton_);
    installRow->addWidget(installButton_, 0, Qt::AlignVCenter);
    installColumn->addLayout(installRow);
    installColumn->addWidget(planError_);
    installColumn->addWidget(message_);
    column->addWidget(installBox);
    column->addSpacing(8);

    column->addWidget(backups_);
    auto* backupButtons = new QHBoxLayout;
    backupButtons->addStretch();
    backupButtons->addWidget(restoreButton_);
    backupButtons->addWidget(revealButton_);
    column->addLayout(backupButtons);
    column->addStretch();

    connect(installButton_, &BusyButton::activated, this, &MappingsTab::install);
    connect(restoreButton_, &QPushButton::clicked, this, &MappingsTab::showBackups);
    connect(revealButton_, &QPushButton::clicked, this, [this] { model_.revealBackups(); });
    auto* updates = new ShownUpdates(*this, [this] { refresh(); });
    connect(&model_, &AppModelInterface::changed, updates, &ShownUpdates::changed);
    refresh();
}

void MappingsTab::refresh() {
    std::vector<AppModelInterface::RouteRow> rows = model_.routeRows();
    if (rows != shownRows_) {
        shownRows_ = std::move(rows);
        for (RouteRowView* row : rows_) Focus::discard(*row);
        rows_.clear();
        for (const auto& row : shownRows_) {
            auto* view = new RouteRowView(
                row, [this, device = row.device](bool on) { model_.setRoute(device, on); }, this);
            rowsLayout_->addWidget(view);
            rows_.push_back(view);
        }
        // Read and reached by Tab where they show, above the install box and
        // the backups, though made after them.
        Accessibility::readAsLaidOut(*this);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // A change the model refused, or has not taken yet, springs back to
        // what the model holds; applying it is no change of the user's.
        const QSignalBlocker blocker(rows_[i]->checkbox());
        rows_[i]->checkbox()->setChecked(shownRows_[i].enabled);
        rows_[i]->checkbox()->setEnabled(!model_.busy());
    }

    const auto button = SettingsViewModel::installButton(model_.plan(), model_.busy(), model_.restartingSoundSwitch());
    installButton_->setText(qtText(button.title));
    installButton_->setBusy(button.busy);
    installButton_->setEnabled(button.enabled || button.busy);
    progress_->apply(model_.progress() ? SettingsViewModel::outcome(model_.progress(), std::nullopt) : std::nullopt);
    planError_->apply(SettingsViewModel::planErrorLine(model_.projectUnreadable(), model_.planError()));
    message_->apply(SettingsWidgets::writeOutcome(model_, false));
    backups_->apply({{"Last backup", SettingsViewModel::lastBackup(model_.backups(), model_.project(), dates_())}});
}

QString MappingsTab::lastBackup() const { return backups_->value(QStringLiteral("Last backup")); }

void MappingsTab::install() {
    // Asked now: the model's reading may be three seconds old.
    const bool closes = soundSwitchIsRunning_();
    const auto confirmation = SettingsViewModel::installConfirmation(closes, SettingsViewModel::dropped(model_.plan()));
    if (!confirmation.ask) {
        model_.installNow(false);
        return;
    }
    confirmation_ = SettingsWidgets::confirm(this, confirmation, false, [this, closes] { model_.installNow(closes); });
}

void MappingsTab::showBackups() {
    if (sheet_) return;
    sheet_ = new RestoreSheet(model_, dates_, this);
    sheet_->open();
}

QMessageBox* MappingsTab::confirmation() const { return confirmation_; }

RestoreSheet* MappingsTab::restoreSheet() const { return sheet_; }
