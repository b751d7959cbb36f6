#include "ui/update/UpdateSection.h"

#include "ui/common/Accessibility.h"
#include "ui/common/BusyButton.h"
#include "ui/common/CheckBox.h"
#include "ui/common/Focus.h"
#include "ui/common/ShownUpdates.h"
#include "ui/common/ViewStyle.h"
#include "ui/update/UpdateStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using UpdateViewModel::Tone;
using ViewStyle::qtText;

UpdateSection::UpdateSection(UpdaterInterface& updater, UpdateOffer::ConnectedPads connectedPads,
                             std::function<DateTexts::Context()> dates, QWidget* parent)
    : QGroupBox(QStringLiteral("Updates"), parent),
      updater_(updater),
      connectedPads_(std::move(connectedPads)),
      dates_(dates ? std::move(dates) : std::function<DateTexts::Context()>(&DateTexts::Context::current)),
      automatic_(new CheckBox(QStringLiteral("Check for updates automatically"), this)),
      lastChecked_(ViewStyle::captionLabel(QString(), this, false)),
      check_(new BusyButton(QString(), this)),
      result_(ViewStyle::plainLabel(this, true)),
      offerSlot_(new QVBoxLayout),
      failure_(ViewStyle::plainLabel(this, true)) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addWidget(automatic_);

    auto* checkRow = new QHBoxLayout;
    auto* checkTexts = new QVBoxLayout;
    checkTexts->setSpacing(2);
    auto* label = ViewStyle::plainLabel(this);
    label->setText(QStringLiteral("Last checked"));
    checkTexts->addWidget(label);
    checkTexts->addWidget(lastChecked_);
    checkRow->addLayout(checkTexts, 1);
    checkRow->addWidget(check_, 0, Qt::AlignVCenter);
    column->addLayout(checkRow);

    result_->setFont(ViewStyle::callout(font()));
    column->addWidget(result_);
    offerSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(offerSlot_);
    failure_->setFont(ViewStyle::callout(font()));
    ViewStyle::setTextColor(*failure_, ViewStyle::stateText(ViewStyle::red(), &ViewStyle::groupBox));
    column->addWidget(failure_);

    // The user's change of the toggle, by mouse or keyboard; the updater's
    // own value is applied with signals blocked.
    connect(automatic_, &QCheckBox::toggled, this, [this](bool on) { updater_.setAutomaticCheck(on); });
    connect(check_, &BusyButton::activated, this, [this] {
        // A check may take long against a slow server: it is heard starting,
        // and once it is over, what it came to, however often it comes to
        // the same.
        userCheck_ = true;
        Accessibility::announce(*this, qtText(UpdateViewModel::checkStarted));
        updater_.check(true);
    });
    auto* updates = new ShownUpdates(*this, [this] { refresh(); });
    connect(&updater_, &UpdaterInterface::changed, updates, &ShownUpdates::changed);
    refresh();
}

void UpdateSection::refresh() {
    const auto state = UpdateViewModel::stateOf(updater_);
    const auto section = UpdateViewModel::section(state, dates_());
    {
        const QSignalBlocker blocker(automatic_);
        automatic_->setChecked(section.automaticCheck);
    }
    lastChecked_->setText(qtText(section.lastChecked));
    check_->setText(qtText(section.checkButton));
    // While a check or an update runs, "Checking…" keeps the keyboard if it
    // has it: a second Space presses nothing else.
    check_->setBusy(!section.checkEnabled);

    // What a check came to, an offer that came and a failed update are
    // spoken as they appear; what the user's own check came to is spoken
    // once it is over, the same sentence again included.
    const QString result = section.result ? qtText(section.result->text) : QString();
    const std::optional<std::string> outcome = userCheck_ ? UpdateViewModel::checkOutcome(state) : std::nullopt;
    if (userCheck_ && !state.checking) userCheck_ = false;
    const bool offerComes = section.offer && !offer_;
    if (outcome && !offerComes) {
        Accessibility::announce(*this, qtText(*outcome));
    } else if (result != shownResult_) {
        Accessibility::announce(*this, result);
    }
    shownResult_ = result;
    result_->setVisible(section.result.has_value());
    if (section.result) {
        result_->setText(result);
        ViewStyle::setTextColor(
            *result_, UpdateStyle::colour(section.result->isError ? Tone::red : Tone::secondary, &ViewStyle::groupBox));
    }

    if (offerComes) {
        offer_ = new UpdateOffer(updater_, connectedPads_, false, this);
        offerSlot_->addWidget(offer_);
        // Read before the failure line under it, as it shows.
        Accessibility::readAsLaidOut(*this);
        Accessibility::announce(*this, offer_->title());
    } else if (!section.offer && offer_) {
        Focus::discard(*offer_);
        offer_ = nullptr;
    }
    const QString failure = section.failure ? qtText(*section.failure) : QString();
    if (failure != failure_->text()) Accessibility::announce(*this, failure);
    failure_->setVisible(section.failure.has_value());
    failure_->setText(failure);
}
