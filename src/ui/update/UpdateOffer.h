#pragma once

#include "ui/common/FittingScrollArea.h"
#include "ui/common/ViewStyle.h"
#include "ui/update/UpdateViewModel.h"
#include "update/UpdaterInterface.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class ReleaseNotesView;

// The offer of a new release with the state of a running update: compact in
// the menu-bar panel (notes behind "What’s New"), full in the Settings
// window (notes always shown, "Skip This Version"). Shows nothing while no
// release is on offer.
class UpdateOffer : public QWidget {
    Q_OBJECT

public:
    // The Pads connected now, asked when the user presses the main button.
    using ConnectedPads = std::function<UpdaterInterface::PadSet()>;

    UpdateOffer(UpdaterInterface& updater, ConnectedPads connectedPads, bool compact, QWidget* parent = nullptr);

    bool showsNotes() const { return showNotes_; }
    // "Ostrel Bridge 2.1 is available"; empty while nothing is on offer.
    QString title() const;
    // The buttons shown now; null when the phase or the offer has none.
    QPushButton* mainButton() const { return main_; }
    QPushButton* notesButton() const { return notes_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* restartNowButton() const { return restartNow_; }
    // The notes' area while the notes show; none while they are hidden.
    FittingScrollArea* notesArea() const { return notesArea_; }
    // The download's bar while its size is known.
    QProgressBar* progressBar() const { return progress_; }
    // The restart confirmation while it is open.
    QMessageBox* confirmation() const;

private:
    void refresh();
    void applyRows(const UpdateViewModel::PhaseRows& rows);
    void start(const std::optional<std::string>& blocker);

    UpdaterInterface& updater_;
    ConnectedPads connectedPads_;
    const bool compact_;
    // What the offer stands on: its card in the panel, the Updates section in
    // Settings.
    const ViewStyle::Colour behind_;
    bool showNotes_ = false;

    QLabel* title_;
    QWidget* rows_;
    std::optional<UpdateViewModel::PhaseRows> shownRows_;
    QPushButton* main_ = nullptr;
    QPushButton* notes_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* restartNow_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QVBoxLayout* column_;
    ReleaseNotesView* notesView_ = nullptr;
    FittingScrollArea* notesArea_ = nullptr;
    QPointer<QMessageBox> confirmation_;
};
