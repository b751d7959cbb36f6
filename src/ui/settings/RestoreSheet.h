#pragma once

#include "app/AppModelInterface.h"
#include "ui/settings/SettingsViewModel.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

class OutcomeLine;
class QLabel;
class QMessageBox;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The list of backups, newest first, from which the Mappings tab restores
// one into the open project. Window-modal over the Settings window; it
// re-lists the backups when it opens.
class RestoreSheet : public QDialog {
    Q_OBJECT

public:
    RestoreSheet(AppModelInterface& model, std::function<DateTexts::Context()> dates, QWidget* parent);

    // One "Restore…" per listed backup, in the list's order.
    const std::vector<QPushButton*>& restoreButtons() const { return restoreButtons_; }
    // The project texts of the rows, in order.
    QStringList projectTexts() const;
    bool showsEmptyState() const;
    OutcomeLine* outcomeLine() const { return outcome_; }
    QPushButton* revealButton() const { return revealButton_; }
    QPushButton* doneButton() const { return doneButton_; }
    QMessageBox* confirmation() const;

    // Brings its views up to date before it shows.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void chooseBackup(const MappingInstaller::Backup& backup);

    AppModelInterface& model_;
    std::function<DateTexts::Context()> dates_;
    QStackedWidget* listOrEmpty_;
    QVBoxLayout* rowsLayout_;
    std::vector<QWidget*> rows_;
    std::vector<QPushButton*> restoreButtons_;
    std::vector<std::pair<MappingInstaller::Backup, SettingsViewModel::BackupRow>> shown_;
    OutcomeLine* outcome_;
    QPushButton* revealButton_;
    QPushButton* doneButton_;
    QPointer<QMessageBox> confirmation_;
};
