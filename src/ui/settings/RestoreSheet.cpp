#include "ui/settings/RestoreSheet.h"

#include "ui/common/Accessibility.h"
#include "ui/common/BusyButton.h"
#include "ui/common/Focus.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/ScrollToFocus.h"
#include "ui/common/ShownUpdates.h"
#include "ui/common/Symbols.h"
#include "ui/common/ViewStyle.h"
#include "ui/settings/SettingsWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

using ViewStyle::qtText;

namespace {

// Return presses the sheet's default button whatever has the focus.
QPushButton* button(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

RestoreSheet::RestoreSheet(AppModelInterface& model, std::function<DateTexts::Context()> dates, QWidget* parent)
    : QDialog(parent),
      model_(model),
      dates_(std::move(dates)),
      listOrEmpty_(new QStackedWidget(this)),
      rowsLayout_(new QVBoxLayout),
      outcome_(new OutcomeLine(this)),
      revealButton_(button(QStringLiteral("Show in Finder"), this)),
      doneButton_(new QPushButton(QStringLiteral("Done"), this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Restore a backup"));
    // One size where the screen has room for it; on a shorter screen the
    // list of backups gives up the height.
    new ScreenFit::Keeper(
        *this, [] { return QSize(520, 460); }, [this](const QSize& size) { setFixedSize(size); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* heading = ViewStyle::plainLabel(this);
    heading->setText(QStringLiteral("Restore a backup"));
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 15.0 / 12.0);
    heading->setFont(ViewStyle::weighted(headingFont, QFont::DemiBold));
    column->addWidget(heading);
    auto* explanation = ViewStyle::plainLabel(this, true);
    explanation->setText(QStringLiteral(
        "Puts each ticked connection’s mappings back exactly as the backup has them, so mappings added or changed by "
        "hand since are lost. Press/Toggle modes, other devices and settings stay as they are. What’s there now is "
        "backed up first."));
    ViewStyle::setTextColor(*explanation, &ViewStyle::secondary);
    column->addWidget(explanation);

    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->addLayout(rowsLayout_);
    listColumn->addStretch();
    auto* scroll = new QScrollArea(listOrEmpty_);
    scroll->setWidgetResizable(true);
    // No stop for Tab itself: Tab goes to the rows' buttons, and the list
    // scrolls to whichever has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(list);
    // Only layout: a screen reader goes straight to the list or the empty state.
    Accessibility::layoutOnly(*listOrEmpty_);
    ScrollToFocus::follow(*scroll);
    listOrEmpty_->addWidget(scroll);

    auto* empty = new QWidget(listOrEmpty_);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    auto* emptySymbol = new SymbolView("clock.arrow.circlepath", &ViewStyle::secondary, 40, empty);
    emptySymbol->setObjectName(QStringLiteral("emptySymbol"));
    Accessibility::decorative(*emptySymbol);
    emptyColumn->addWidget(emptySymbol, 0, Qt::AlignHCenter);
    auto* emptyTitle = ViewStyle::plainLabel(empty);
    emptyTitle->setText(QStringLiteral("No backups yet"));
    emptyTitle->setFont(ViewStyle::headline(font()));
    emptyColumn->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(
        ViewStyle::captionLabel(QStringLiteral("One is saved before every install or restore."), empty, false), 0,
        Qt::AlignHCenter);
    emptyColumn->addStretch();
    listOrEmpty_->addWidget(empty);
    column->addWidget(listOrEmpty_, 1);

    column->addWidget(outcome_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(revealButton_);
    buttons->addStretch();
    doneButton_->setDefault(true);
    buttons->addWidget(doneButton_);
    column->addLayout(buttons);

    connect(revealButton_, &QPushButton::clicked, this, [this] { model_.revealBackups(); });
    connect(doneButton_, &QPushButton::clicked, this, &QDialog::accept);
    auto* updates = new ShownUpdates(*this, [this] { refresh(); });
    connect(&model_, &AppModelInterface::changed, updates, &ShownUpdates::changed);
    refresh();
}

void RestoreSheet::setVisible(bool visible) {
    // Missed changes are applied while still hidden: rows and cards made now
    // show with the window, and it takes its size before it appears.
    if (visible && !isVisible()) ShownUpdates::catchUpWithin(*this);
    QDialog::setVisible(visible);
}

void RestoreSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) model_.refreshBackups();
    refresh();
}

void RestoreSheet::refresh() {
    const auto project = model_.project();
    const auto context = dates_();
    std::vector<std::pair<MappingInstaller::Backup, SettingsViewModel::BackupRow>> rows;
    for (const auto& backup : model_.backups())
        rows.emplace_back(backup, SettingsViewModel::backupRow(backup, project, model_.busy(),
                                                               model_.restartingSoundSwitch(), context));
    outcome_->apply(SettingsWidgets::writeOutcome(model_, true));
    listOrEmpty_->setCurrentIndex(rows.empty() ? 1 : 0);
    if (rows == shown_) return;
    shown_ = std::move(rows);

    for (QWidget* row : rows_) Focus::discard(*row);
    rows_.clear();
    restoreButtons_.clear();
    for (const auto& [backup, look] : shown_) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 4, 4, 4);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* date = ViewStyle::plainLabel(row);
        date->setText(qtText(look.date));
        texts->addWidget(date);
        texts->addWidget(ViewStyle::captionLabel(qtText(look.project), row, false));
        line->addLayout(texts, 1);
        auto* restore = new BusyButton(QStringLiteral("Restore…"), row);
        // Return presses the sheet's default button whatever has the focus.
        restore->setAutoDefault(false);
        restore->setBusy(look.busy);
        restore->setEnabled(look.restoreEnabled || look.busy);
        // Every row's button reads "Restore…": which backup it restores is
        // said beside it. Named after its backup, so that the keyboard comes
        // back to that backup's row when the rows are rebuilt.
        restore->setAccessibleDescription(qtText(look.description));
        restore->setObjectName(qtText(backup.url.string()));
        connect(restore, &BusyButton::activated, this, [this, backup = backup] { chooseBackup(backup); });
        line->addWidget(restore, 0, Qt::AlignVCenter);
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
        restoreButtons_.push_back(restore);
    }
    // Read and reached by Tab where they show, above the buttons under the
    // list, though made after them.
    Accessibility::readAsLaidOut(*this);
}

QStringList RestoreSheet::projectTexts() const {
    QStringList texts;
    for (const auto& [backup, look] : shown_) texts << qtText(look.project);
    return texts;
}

bool RestoreSheet::showsEmptyState() const { return listOrEmpty_->currentIndex() == 1; }

void RestoreSheet::chooseBackup(const MappingInstaller::Backup& backup) {
    // Both fixed now: the dialog restores this backup with this approval
    // whatever the list or the model's reading becomes meanwhile.
    const bool closes = model_.soundSwitchRunning();
    confirmation_ = SettingsWidgets::confirm(this, SettingsViewModel::restoreConfirmation(closes), true,
                                             [this, backup, closes] { model_.restoreNow(backup, closes); });
}

QMessageBox* RestoreSheet::confirmation() const { return confirmation_; }
