#pragma once

#include "app/AppModelInterface.h"
#include "ui/common/DateTexts.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class FormSection;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The Settings window's third tab, read-only: the local-network server and
// the connected Pads, what was read of the project, the MIDI sources and USB
// iPads, and the log with a button that copies it.
class DiagnosticsTab : public QWidget {
    Q_OBJECT

public:
    DiagnosticsTab(AppModelInterface& model, std::function<DateTexts::Context()> dates, QWidget* parent = nullptr);

    FormSection* bridgeSection() const { return bridge_; }
    FormSection* soundSwitchSection() const { return soundSwitch_; }
    FormSection* midiSection() const { return midi_; }
    QPlainTextEdit* logView() const { return log_; }
    QPushButton* copyButton() const { return copy_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void showLog();

    AppModelInterface& model_;
    std::function<DateTexts::Context()> dates_;
    FormSection* bridge_;
    FormSection* soundSwitch_;
    FormSection* midi_;
    // Made in reading order, which is the order Tab follows: the log's
    // header with Copy, then the log.
    QPushButton* copy_;
    QPlainTextEdit* log_;
    // Keeps "Last change … ago" current while the tab is on screen.
    QTimer* ticker_;
    std::vector<std::string> shownLog_;
};
