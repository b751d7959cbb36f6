#include "ui/update/UpdateOffer.h"

#include "ui/common/Accessibility.h"
#include "ui/common/Focus.h"
#include "ui/common/ShownUpdates.h"
#include "ui/common/Symbols.h"
#include "ui/common/ViewStyle.h"
#include "ui/update/ReleaseNotesView.h"
#include "ui/update/UpdateStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using UpdateViewModel::Tone;
using ViewStyle::qtText;

namespace {

int barValue(double fraction) { return static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000); }

QProgressBar* progress(std::optional<double> fraction, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    if (fraction) {
        bar->setRange(0, 1000);
        bar->setValue(barValue(*fraction));
        bar->setMaximumWidth(160);
        bar->setFixedHeight(8);
        bar->setAccessibleName(QStringLiteral("Download progress"));
    } else {
        // Busy, for as long as it takes.
        bar->setRange(0, 0);
        bar->setFixedSize(48, 8);
    }
    return bar;
}

}  // namespace

UpdateOffer::UpdateOffer(UpdaterInterface& updater, ConnectedPads connectedPads, bool compact, QWidget* parent)
    : QWidget(parent),
      updater_(updater),
      connectedPads_(std::move(connectedPads)),
      compact_(compact),
      behind_(compact ? ViewStyle::Colour(&UpdateStyle::offerCardFill) : ViewStyle::Colour(&ViewStyle::groupBox)),
      title_(ViewStyle::plainLabel(this, true)),
      rows_(new QWidget(this)),
      column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    // The arrow, which the title says in words, in the accent standing out
    // from what the offer stands on.
    titleRow->addWidget(
        UpdateStyle::symbol("arrow.down.circle.fill", UpdateStyle::markColour(UpdateViewModel::Tone::accent, behind_),
                            16, {}, this),
        0, Qt::AlignTop);
    title_->setFont(ViewStyle::weighted(ViewStyle::callout(font()), QFont::Medium));
    titleRow->addWidget(title_, 1);
    column_->addLayout(titleRow);

    new QVBoxLayout(rows_);
    rows_->layout()->setContentsMargins(0, 0, 0, 0);
    rows_->layout()->setSpacing(8);
    column_->addWidget(rows_);

    auto* updates = new ShownUpdates(*this, [this] { refresh(); });
    connect(&updater_, &UpdaterInterface::changed, updates, &ShownUpdates::changed);
    refresh();
}

void UpdateOffer::refresh() {
    const auto& release = updater_.available();
    setVisible(release.has_value());
    if (!release) return;
    const auto offer = UpdateViewModel::offer(*release, UpdateViewModel::stateOf(updater_), compact_, showNotes_);
    title_->setText(qtText(offer.title));
    applyRows(offer.rows);

    if (notes_) {
        notes_->setText(offer.notesButton ? qtText(*offer.notesButton) : QString());
        notes_->setChecked(showNotes_);
        notes_->setVisible(offer.notesButton.has_value());
    }
    if (skip_) skip_->setVisible(offer.skipButton);
    // Each button says which release it acts on.
    for (QPushButton* button : {main_, notes_, skip_, cancel_, restartNow_})
        if (button) button->setAccessibleDescription(qtText(offer.release));

    // The notes are made anew each time they show, and go when they hide:
    // a screen reader keeps what it learnt of a view while it was hidden,
    // and would pass over the notes as not showing.
    if (offer.notesHeight && !notesArea_) {
        notesView_ = new ReleaseNotesView;
        notesView_->setBackground(behind_);
        notesArea_ = new FittingScrollArea(notesView_, this);
        notesArea_->setAccessibleName(QStringLiteral("Release notes"));
        column_->addWidget(notesArea_);
        notesArea_->show();
        // Reached by Tab where they read: after the buttons over them.
        Accessibility::readAsLaidOut(*this);
    } else if (!offer.notesHeight && notesArea_) {
        Focus::discard(*notesArea_);
        notesArea_ = nullptr;
        notesView_ = nullptr;
    }
    if (notesArea_) {
        notesView_->setNotes(release->notes.value_or(""));
        notesArea_->setLimit(*offer.notesHeight);
    }
}

void UpdateOffer::applyRows(const UpdateViewModel::PhaseRows& rows) {
    if (shownRows_ == rows) return;
    const std::optional<std::string> shownFailure = shownRows_ ? shownRows_->failure : std::nullopt;
    // The download's progress moves the bar; the row and its Cancel button
    // stay, so a press on Cancel is never lost to a rebuild.
    if (shownRows_ && progress_ && rows.progress && shownRows_->kind == rows.kind) {
        auto moved = *shownRows_;
        moved.progress = rows.progress;
        if (moved == rows) {
            shownRows_ = rows;
            progress_->setValue(barValue(*rows.progress));
            return;
        }
    }
    shownRows_ = rows;
    // A button may be going away inside its own click: hidden now, deleted later.
    auto* column = static_cast<QVBoxLayout*>(rows_->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* layout = item->layout()) {
            while (QLayoutItem* inner = layout->takeAt(0)) {
                if (QWidget* widget = inner->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete inner;
            }
        }
        delete item;
    }
    main_ = notes_ = skip_ = cancel_ = restartNow_ = nullptr;
    progress_ = nullptr;

    using Kind = UpdateViewModel::PhaseRows::Kind;
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    switch (rows.kind) {
    case Kind::downloading:
    case Kind::preparing: {
        auto* bar = progress(rows.progress, rows_);
        if (rows.progress) progress_ = bar;
        row->addWidget(bar, 0, Qt::AlignVCenter);
        auto* caption = UpdateStyle::caption(rows_);
        caption->setWordWrap(false);
        caption->setText(qtText(rows.caption));
        row->addWidget(caption, 0, Qt::AlignVCenter);
        row->addStretch();
        break;
    }
    case Kind::waiting: {
        auto* caption = UpdateStyle::caption(rows_);
        caption->setText(qtText(rows.caption));
        row->addWidget(caption, 1, Qt::AlignTop);
        break;
    }
    case Kind::confirm: {
        auto* caption = UpdateStyle::caption(rows_);
        caption->setText(qtText(rows.caption));
        column->addWidget(caption);
        restartNow_ = UpdateStyle::smallButton(QStringLiteral("Restart Now"), rows_);
        connect(restartNow_, &QPushButton::clicked, this, [this] { updater_.confirmRestart(); });
        row->addWidget(restartNow_);
        break;
    }
    case Kind::choice: {
        if (rows.failure) {
            auto* failure = UpdateStyle::caption(rows_, Tone::red, behind_);
            failure->setText(qtText(*rows.failure));
            column->addWidget(failure);
            // A failed update is spoken as it appears.
            if (!shownFailure || *shownFailure != *rows.failure) Accessibility::announce(*this, failure->text());
        }
        main_ = UpdateStyle::smallButton(qtText(rows.mainButton), rows_);
        connect(main_, &QPushButton::clicked, this, [this] { start(updater_.installBlocker()); });
        row->addWidget(main_);
        if (compact_) {
            notes_ = UpdateStyle::smallButton(QString(), rows_);
            // One toggle, pressed while the notes show: a screen reader says
            // its state with it. Its name for assistive technologies stays
            // as it is, since the desktop's bridge to them passes on the
            // state but no change of a name.
            notes_->setCheckable(true);
            notes_->setAccessibleName(qtText(UpdateViewModel::notesToggle));
            connect(notes_, &QPushButton::clicked, this, [this](bool checked) {
                showNotes_ = checked;
                refresh();
            });
            row->addWidget(notes_);
        } else {
            skip_ = UpdateStyle::smallButton(QStringLiteral("Skip This Version"), rows_);
            connect(skip_, &QPushButton::clicked, this, [this] { updater_.skip(); });
            row->addWidget(skip_);
        }
        row->addStretch();
        break;
    }
    }
    if (rows.cancel) {
        if (rows.kind != Kind::confirm) row->addStretch();
        cancel_ = UpdateStyle::smallButton(QStringLiteral("Cancel"), rows_);
        connect(cancel_, &QPushButton::clicked, this, [this] { updater_.cancel(); });
        row->addWidget(cancel_, 0, rows.kind == Kind::waiting ? Qt::AlignTop : Qt::AlignVCenter);
        if (rows.kind == Kind::confirm) row->addStretch();
    }
    column->addLayout(row);
    if (rows.kind == Kind::choice) {
        auto* note = UpdateStyle::caption(rows_);
        note->setText(qtText(rows.note));
        column->addWidget(note);
    }
    // Read and reached by Tab where they show, before the notes under them.
    Accessibility::readAsLaidOut(*this);
}

void UpdateOffer::start(const std::optional<std::string>& blocker) {
    // The Pads of this moment: those that connect later are asked for when
    // the restart is due.
    UpdaterInterface::PadSet pads = connectedPads_ ? connectedPads_() : UpdaterInterface::PadSet{};
    if (!UpdateViewModel::asksBeforeUpdate(blocker, !pads.empty())) {
        updater_.update(pads);
        return;
    }
    if (confirmation_) return;
    const auto texts = UpdateViewModel::restartConfirmation();
    // A popup panel closes as soon as another window takes the focus; the
    // question then stands on its own rather than over the panel.
    QWidget* host = window();
    if (host && (host->windowFlags() & Qt::Popup) == Qt::Popup) host = nullptr;
    auto* box = new QMessageBox(host);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(qtText(texts.title));
    box->setTextFormat(Qt::PlainText);
    box->setText(qtText(texts.title));
    box->setInformativeText(qtText(texts.message));
    QPushButton* accept = box->addButton(qtText(texts.accept), QMessageBox::AcceptRole);
    box->addButton(qtText(texts.cancel), QMessageBox::RejectRole);
    box->setDefaultButton(accept);
    // Tied to this offer: should the offer go away meanwhile, the answer does nothing.
    connect(box, &QMessageBox::buttonClicked, this, [this, accept, pads](QAbstractButton* button) {
        if (button == accept) updater_.update(pads);
    });
    confirmation_ = box;
    box->open();
    box->activateWindow();
}

QMessageBox* UpdateOffer::confirmation() const { return confirmation_; }

QString UpdateOffer::title() const { return updater_.available() ? title_->text() : QString(); }
