#pragma once

#include "ui/update/UpdateOffer.h"
#include "ui/update/UpdateViewModel.h"
#include "update/UpdaterInterface.h"

#include <QWidget>

#include <vector>

class QPushButton;
class QVBoxLayout;

// The menu-bar panel's update parts: the notice after an update, the notice
// after a rollback, then the compact offer in its card or, without an offer,
// the notice of a failed update. Hidden, taking no room, when none applies.
class UpdateBanner : public QWidget {
    Q_OBJECT

public:
    UpdateBanner(UpdaterInterface& updater, UpdateOffer::ConnectedPads connectedPads, QWidget* parent = nullptr);

    const UpdateViewModel::Banner& shown() const { return shown_; }
    // One dismiss button per notice, in the order shown.
    std::vector<QPushButton*> dismissButtons() const;
    // The compact offer while one stands.
    UpdateOffer* offer() const;

private:
    void refresh();
    void dismiss(UpdateViewModel::Notice::Dismiss what);

    UpdaterInterface& updater_;
    UpdateOffer::ConnectedPads connectedPads_;
    UpdateViewModel::Banner shown_;
    bool built_ = false;
    QVBoxLayout* column_;
    std::vector<QWidget*> notices_;
    QWidget* offerCard_ = nullptr;
};
