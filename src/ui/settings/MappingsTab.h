#pragma once

#include "app/AppModelInterface.h"
#include "ui/common/DateTexts.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class BusyButton;
class Dot;
class FormSection;
class OutcomeLine;
class QCheckBox;
class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;
class RestoreSheet;

// One connection: its checkbox, title, device chip, live dot and text, and
// its install state when ticked.
class RouteRowView : public QWidget {
    Q_OBJECT
public:
    // `ticked` runs on each change the user makes to the checkbox.
    RouteRowView(const AppModelInterface::RouteRow& row, std::function<void(bool)> ticked, QWidget* parent = nullptr);

    QCheckBox* checkbox() const { return checkbox_; }
    Dot* dot() const { return dot_; }
    // The chip's text; empty when the row shows none.
    QString chip() const;
    // The install label's text; empty when the row shows none.
    QString installText() const;

private:
    QCheckBox* checkbox_;
    Dot* dot_;
    QLabel* chip_ = nullptr;
    QLabel* install_ = nullptr;
};

// The Settings window's second tab: the connections to install for, the
// install with its confirmation and outcome, and the backups.
class MappingsTab : public QWidget {
    Q_OBJECT

public:
    MappingsTab(AppModelInterface& model, std::function<bool()> soundSwitchIsRunning,
                std::function<DateTexts::Context()> dates, QWidget* parent = nullptr);

    // What the install button does: asks first when the install closes
    // SoundSwitch or drops mappings, else starts it.
    void install();

    const std::vector<RouteRowView*>& routeRows() const { return rows_; }
    BusyButton* installButton() const { return installButton_; }
    OutcomeLine* progressLine() const { return progress_; }
    OutcomeLine* planErrorLine() const { return planError_; }
    OutcomeLine* messageLine() const { return message_; }
    QString lastBackup() const;
    QPushButton* restoreButton() const { return restoreButton_; }
    QPushButton* revealButton() const { return revealButton_; }
    // The open confirmation dialog or restore sheet, if any.
    QMessageBox* confirmation() const;
    RestoreSheet* restoreSheet() const;

private:
    void refresh();
    void showBackups();

    AppModelInterface& model_;
    std::function<bool()> soundSwitchIsRunning_;
    std::function<DateTexts::Context()> dates_;
    QVBoxLayout* rowsLayout_;
    std::vector<RouteRowView*> rows_;
    std::vector<AppModelInterface::RouteRow> shownRows_;
    OutcomeLine* progress_;
    BusyButton* installButton_;
    OutcomeLine* planError_;
    OutcomeLine* message_;
    FormSection* backups_;
    QPushButton* restoreButton_;
    QPushButton* revealButton_;
    QPointer<QMessageBox> confirmation_;
    QPointer<RestoreSheet> sheet_;
};
