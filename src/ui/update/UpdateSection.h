#pragma once

#include "ui/common/DateTexts.h"
#include "ui/update/UpdateOffer.h"
#include "ui/update/UpdateViewModel.h"
#include "update/UpdaterInterface.h"

#include <QGroupBox>

#include <functional>
#include <optional>

class BusyButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The General tab's "Updates" section: automatic checks, the last check and
// "Check Now", the manual check's result, and the full offer or the failure
// of the last update.
class UpdateSection : public QGroupBox {
    Q_OBJECT

public:
    UpdateSection(UpdaterInterface& updater, UpdateOffer::ConnectedPads connectedPads,
                  std::function<DateTexts::Context()> dates, QWidget* parent = nullptr);

    QCheckBox* automaticToggle() const { return automatic_; }
    QLabel* lastCheckedLabel() const { return lastChecked_; }
    BusyButton* checkButton() const { return check_; }
    QLabel* resultLabel() const { return result_; }
    QLabel* failureLabel() const { return failure_; }
    UpdateOffer* offer() const { return offer_; }

private:
    void refresh();

    UpdaterInterface& updater_;
    UpdateOffer::ConnectedPads connectedPads_;
    std::function<DateTexts::Context()> dates_;
    QCheckBox* automatic_;
    QLabel* lastChecked_;
    BusyButton* check_;
    QLabel* result_;
    QVBoxLayout* offerSlot_;
    UpdateOffer* offer_ = nullptr;
    QLabel* failure_;
    // The check's result as last shown, spoken when it changes.
    QString shownResult_;
    // The user pressed Check Now, and hasn't heard what it came to yet.
    bool userCheck_ = false;
};
