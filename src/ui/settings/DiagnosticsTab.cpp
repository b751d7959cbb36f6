#include "ui/settings/DiagnosticsTab.h"

#include "ui/common/ShownUpdates.h"
#include "ui/common/ViewStyle.h"
#include "ui/settings/SettingsViewModel.h"
#include "ui/settings/SettingsWidgets.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

using ViewStyle::qtText;

DiagnosticsTab::DiagnosticsTab(AppModelInterface& model, std::function<DateTexts::Context()> dates, QWidget* parent)
    : QWidget(parent),
      model_(model),
      dates_(std::move(dates)),
      bridge_(new FormSection(QStringLiteral("Ostrel Bridge"), this)),
      soundSwitch_(new FormSection(QStringLiteral("SoundSwitch"), this, {QStringLiteral("Project")})),
      midi_(new FormSection(QStringLiteral("MIDI"), this)),
      copy_(new QPushButton(QStringLiteral("Copy"), this)),
      log_(new QPlainTextEdit(this)),
      ticker_(new QTimer(this)) {
    auto* column = new QVBoxLayout(this);
    // Kept tight so that the whole tab, log included, fits its page with
    // the fonts of a plain desktop.
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(8);
    column->addWidget(bridge_);
    column->addSpacing(4);
    column->addWidget(soundSwitch_);
    column->addWidget(ViewStyle::captionLabel(
        QStringLiteral("Ostrel Bridge follows the project open in SoundSwitch and reads it again within a second of "
                       "any change. It writes to it only to install or restore."),
        this));
    column->addSpacing(4);
    column->addWidget(midi_);
    column->addSpacing(4);

    auto* logHeader = new QHBoxLayout;
    auto* logTitle = ViewStyle::plainLabel(this);
    logTitle->setText(QStringLiteral("Log"));
    logHeader->addWidget(logTitle);
    logHeader->addStretch();
    copy_->setFont(ViewStyle::caption(font()));
    logHeader->addWidget(copy_);
    column->addLayout(logHeader);

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(ViewStyle::caption(font()).pointSizeF());
    log_->setFont(mono);
    log_->setReadOnly(true);
    // Edited in place as lines come and go, but nobody can undo that: an
    // undo history would only grow with every line.
    log_->setUndoRedoEnabled(false);
    // Read-only, but with a caret the keyboard moves, line by line, as in any
    // text: that is how a screen reader reads it. Tab still leaves it.
    log_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    log_->setTabChangesFocus(true);
    // Long lines (paths, errors) wrap, anywhere if they must, so that the
    // whole line shows without scrolling sideways.
    log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_->setFixedHeight(180);
    // Named by its header for assistive technologies.
    log_->setAccessibleName(QStringLiteral("Log"));
    column->addWidget(log_);
    column->addStretch();

    connect(copy_, &QPushButton::clicked, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(qtText(SettingsViewModel::logText(model_.log())));
    });
    ticker_->setInterval(1000);
    connect(ticker_, &QTimer::timeout, this, &DiagnosticsTab::refresh);
    auto* updates = new ShownUpdates(*this, [this] { refresh(); });
    connect(&model_, &AppModelInterface::changed, updates, &ShownUpdates::changed);
    refresh();
}

void DiagnosticsTab::refresh() {
    const auto& server = model_.server();
    const bool started = model_.serverStarted();
    bridge_->apply(SettingsViewModel::bridgeRows(started, server));
    soundSwitch_->apply(
        SettingsViewModel::soundSwitchRows(started, server, model_.project(), model_.planError(), dates_()));

    std::vector<SettingsViewModel::Row> midi;
    for (const auto& source : model_.midiSources()) midi.push_back(SettingsViewModel::sourceRow(source));
    // A row without a label is a plain line.
    if (midi.empty()) midi.push_back({"", "No MIDI sources online."});
    midi.push_back(
        {"iPads on USB-C", SettingsViewModel::iPadsOnUSB(model_.pluggedIPads(), model_.usbIPadsNotEnabled())});
    midi_->apply(midi);
    showLog();
}

void DiagnosticsTab::showLog() {
    const std::vector<std::string>& lines = model_.log();
    if (lines == shownLog_) return;
    QScrollBar* bar = log_->verticalScrollBar();
    const bool first = shownLog_.empty() && log_->document()->isEmpty();
    const bool atEnd = first || bar->value() == bar->maximum();
    const int position = bar->value();
    // The oldest lines go and new ones come at the end: the document is
    // edited in place, so the caret stays on the line it is on (or at the
    // end, with the newest line).
    const SettingsViewModel::LogChange change = SettingsViewModel::logChange(shownLog_, lines);
    QTextCursor edit(log_->document());
    if (change.dropped == shownLog_.size()) {
        edit.select(QTextCursor::Document);
        edit.removeSelectedText();
    } else if (change.dropped > 0) {
        edit.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, static_cast<int>(change.dropped));
        edit.removeSelectedText();
    }
    edit.movePosition(QTextCursor::End);
    for (std::size_t i = lines.size() - change.added; i < lines.size(); ++i) {
        if (!log_->document()->isEmpty()) edit.insertText(QStringLiteral("\n"));
        edit.insertText(qtText(lines[i]));
    }
    shownLog_ = lines;
    if (first) log_->moveCursor(QTextCursor::End);
    bar->setValue(atEnd ? bar->maximum() : position);
}

void DiagnosticsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ticker_->start();
    refresh();
    if (!event->spontaneous()) log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

void DiagnosticsTab::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    ticker_->stop();
}
