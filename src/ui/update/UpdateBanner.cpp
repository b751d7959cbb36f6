#include "ui/update/UpdateBanner.h"

#include "ui/common/Accessibility.h"
#include "ui/common/Focus.h"
#include "ui/common/ShownUpdates.h"
#include "ui/common/Symbols.h"
#include "ui/common/ViewStyle.h"
#include "ui/update/UpdateStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using ViewStyle::qtText;

namespace {

// A notice: its symbol, its sentence and a button that dismisses it, on a
// faint rounded background.
class NoticeView : public QWidget {
public:
    NoticeView(const UpdateViewModel::Notice& notice, std::function<void()> dismiss, QWidget* parent)
        : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        const bool good = notice.tone == UpdateViewModel::Tone::green;
        row->addWidget(UpdateStyle::symbol(notice.symbol, UpdateStyle::markColour(notice.tone, &background), 16,
                                           good ? QStringLiteral("Done") : QStringLiteral("Warning"), this),
                       0, Qt::AlignTop);
        auto* text = ViewStyle::plainLabel(this, true);
        text->setFont(ViewStyle::callout(font()));
        text->setText(qtText(notice.text));
        row->addWidget(text, 1);
        button_ = new QPushButton(this);
        button_->setFlat(true);
        button_->setIcon(Symbols::icon("xmark"));
        button_->setIconSize(QSize(12, 12));
        button_->setToolTip(QStringLiteral("Dismiss"));
        button_->setAccessibleName(QStringLiteral("Dismiss"));
        // Which notice it dismisses.
        button_->setAccessibleDescription(qtText(notice.text));
        button_->setFixedSize(20, 20);
        connect(button_, &QPushButton::clicked, this, [dismiss = std::move(dismiss)] { dismiss(); });
        row->addWidget(button_, 0, Qt::AlignTop);
    }

    QPushButton* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent*) override { UpdateStyle::paintCard(*this, fill(palette())); }

private:
    static QColor fill(const QPalette& palette) { return ViewStyle::primary(palette, 0.05); }
    // What its symbol stands on.
    static QColor background(const QPalette& palette) { return ViewStyle::boxed(palette, fill(palette)); }

    QPushButton* button_;
};

// The compact offer's card, tinted in the accent colour.
class OfferCard : public QWidget {
public:
    // The offer is made in the card: made on its own, it would show as a
    // window of its own for a moment.
    OfferCard(UpdaterInterface& updater, UpdateOffer::ConnectedPads pads, QWidget* parent)
        : QWidget(parent), offer_(new UpdateOffer(updater, std::move(pads), true, this)) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(offer_);
    }
    UpdateOffer* offer() const { return offer_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ViewStyle::TintedCard card = ViewStyle::tintedCard(palette());
        UpdateStyle::paintCard(*this, card.fill, &card.edge);
    }

private:
    UpdateOffer* offer_;
};

}  // namespace

UpdateBanner::UpdateBanner(UpdaterInterface& updater, UpdateOffer::ConnectedPads connectedPads, QWidget* parent)
    : QWidget(parent), updater_(updater), connectedPads_(std::move(connectedPads)), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    // Each part stands in the panel's column as if it were its own row.
    column_->setSpacing(12);
    auto* updates = new ShownUpdates(*this, [this] { refresh(); });
    connect(&updater_, &UpdaterInterface::changed, updates, &ShownUpdates::changed);
    refresh();
}

std::vector<QPushButton*> UpdateBanner::dismissButtons() const {
    std::vector<QPushButton*> buttons;
    for (QWidget* notice : notices_) buttons.push_back(static_cast<NoticeView*>(notice)->button());
    return buttons;
}

UpdateOffer* UpdateBanner::offer() const { return offerCard_ ? static_cast<OfferCard*>(offerCard_)->offer() : nullptr; }

void UpdateBanner::refresh() {
    auto banner = UpdateViewModel::banner(UpdateViewModel::stateOf(updater_));
    if (built_ && banner == shown_) return;
    const bool offerCame = banner.offer && !shown_.offer;
    // A failed update is spoken as its notice appears.
    const auto failure = [](const UpdateViewModel::Banner& each) {
        for (const auto& notice : each.notices)
            if (notice.dismiss == UpdateViewModel::Notice::Dismiss::failure) return notice.text;
        return std::string();
    };
    const std::string failed = failure(banner);
    const bool failureCame = !failed.empty() && failed != failure(shown_);
    // Notices that stand as they were keep their buttons, and the keyboard on them.
    const bool noticesChanged = !built_ || banner.notices != shown_.notices;
    built_ = true;
    shown_ = std::move(banner);

    if (noticesChanged) {
        for (QWidget* notice : notices_) Focus::discard(*notice);
        notices_.clear();
        for (const auto& notice : shown_.notices) {
            auto* view = new NoticeView(
                notice, [this, what = notice.dismiss] { dismiss(what); }, this);
            column_->insertWidget(static_cast<int>(notices_.size()), view);
            notices_.push_back(view);
        }
    }
    // A new offer starts with its notes hidden; one that stands keeps its state.
    if (!shown_.offer && offerCard_) {
        Focus::discard(*offerCard_);
        offerCard_ = nullptr;
    } else if (offerCame) {
        offerCard_ = new OfferCard(updater_, connectedPads_, this);
        column_->addWidget(offerCard_);
        // An offer that comes is spoken once; the keyboard stays where it is.
        Accessibility::announce(*this, offer()->title());
    }
    // Notices are read before the offer, as they show.
    Accessibility::readAsLaidOut(*this);
    if (failureCame) Accessibility::announce(*this, qtText(failed));
    setVisible(!shown_.empty());
}

void UpdateBanner::dismiss(UpdateViewModel::Notice::Dismiss what) {
    using Dismiss = UpdateViewModel::Notice::Dismiss;
    switch (what) {
    case Dismiss::updatedFrom: updater_.dismissUpdatedFrom(); break;
    case Dismiss::failedUpdate: updater_.dismissFailedUpdate(); break;
    case Dismiss::failure: updater_.dismissFailure(); break;
    }
}
