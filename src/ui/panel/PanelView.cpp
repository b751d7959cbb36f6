#include "ui/panel/PanelView.h"

#include "ui/panel/PanelViewModel.h"
#include "ui/panel/PanelWidgets.h"

#include "ui/common/Accessibility.h"
#include "ui/common/FittingScrollArea.h"
#include "ui/common/Focus.h"
#include "ui/common/ShownUpdates.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

PanelView::PanelView(AppModelInterface& model, Navigation navigation, QWidget* parent)
    : QWidget(parent),
      model_(model),
      navigation_(std::move(navigation)),
      header_(new StatusHeader(this)),
      body_(new FittingScrollArea(new QWidget, this)),
      problemsLayout_(new QVBoxLayout),
      updateBanner_(new QVBoxLayout),
      checklist_(new Checklist([this](AppModelInterface::Problem::Action action) { model_.perform(action); },
                               body_->widget())),
      settingsButton_(new QPushButton(QStringLiteral("Settings…"), this)),
      quitButton_(new QPushButton(QStringLiteral("Quit"), this)) {
    setFixedWidth(360);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    column->addWidget(header_);

    // The cards, the update notices and the checklist: what scrolls on a
    // screen too short for the whole panel.
    auto* middle = new QVBoxLayout(body_->widget());
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(12);
    // A layout whose widgets are all hidden takes no room and no spacing, so
    // with no problems (or no update notice) nothing at all stands there.
    problemsLayout_->setSpacing(8);
    middle->addLayout(problemsLayout_);
    middle->addLayout(updateBanner_);
    middle->addWidget(checklist_);
    body_->scrollByKeyboard(QStringLiteral("Ostrel Bridge status"));
    column->addWidget(body_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    Accessibility::decorative(*divider);
    column->addWidget(divider);

    auto* buttons = new QHBoxLayout;
    settingsButton_->setFlat(true);
    quitButton_->setFlat(true);
    buttons->addWidget(settingsButton_);
    buttons->addStretch();
    buttons->addWidget(quitButton_);
    column->addLayout(buttons);

    connect(settingsButton_, &QPushButton::clicked, this, [this] { showSettings(std::nullopt); });
    connect(quitButton_, &QPushButton::clicked, this, [this] { navigation_.quit(); });
    auto* updates = new ShownUpdates(*this, [this] { refresh(); });
    connect(&model_, &AppModelInterface::changed, updates, &ShownUpdates::changed);
    refresh();
}

void PanelView::setVisible(bool visible) {
    // Missed changes are applied while still hidden: rows and cards made now
    // show with the window, and it takes its size before it appears.
    if (visible && !isVisible()) {
        ShownUpdates::catchUpWithin(*this);
        // The update banner came after the panel was made.
        Accessibility::readAsLaidOut(*this);
        fitToContent();
    }
    QWidget::setVisible(visible);
}

void PanelView::setHeightLimit(std::function<int()> limit) { heightLimit_ = std::move(limit); }

void PanelView::fitToContent() {
    // The layout's own minimum knows nothing of wrapped text: the height for
    // the width is what a sentence over two lines needs.
    const QMargins margins = layout()->contentsMargins();
    const int bodyWidth = width() - margins.left() - margins.right();
    const int bodyNeeds = body_->contentHeightForWidth(bodyWidth);
    const int needs = heightForWidth(width()) - body_->heightForWidth(bodyWidth) + bodyNeeds;
    const int limit = heightLimit_ ? heightLimit_() : needs;
    // Too tall for where it stands: the body gives up what is too much.
    body_->setLimit(needs > limit ? std::max(0, bodyNeeds - (needs - limit)) : QWIDGETSIZE_MAX);
    resize(width(), std::min(needs, limit));
}

bool PanelView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Every change inside (a card, a checklist row, an update notice, an
    // offer's rows, a sentence that wraps anew) comes to the panel's layout
    // as a request; the window then takes the height of what it shows.
    if (event->type() == QEvent::LayoutRequest && isWindow() && isVisible()) fitToContent();
    return handled;
}

void PanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) model_.refreshPlan();
}

void PanelView::refresh() {
    header_->apply(PanelViewModel::header(model_.status()));

    std::vector<std::pair<AppModelInterface::Problem, PanelViewModel::Card>> cards;
    for (auto& problem : model_.problems()) {
        auto card = PanelViewModel::card(problem, model_.restartingSoundSwitch(), model_.busy());
        cards.emplace_back(std::move(problem), std::move(card));
    }
    if (cards != shownCards_) {
        shownCards_ = std::move(cards);
        for (QWidget* card : cards_) Focus::discard(*card);
        cards_.clear();
        for (const auto& [problem, card] : shownCards_) {
            auto* widget = new ProblemCard(
                card, [this, problem = problem] { fix(problem); }, this);
            problemsLayout_->addWidget(widget);
            cards_.push_back(widget);
        }
        Accessibility::readAsLaidOut(*this);
    }

    checklist_->apply(PanelViewModel::checklist(model_.checklist()));
}

void PanelView::showSettings(std::optional<AppModelInterface::SettingsTab> tab) {
    if (tab) model_.setSettingsTab(*tab);
    navigation_.showSettings();
}

void PanelView::fix(const AppModelInterface::Problem& problem) {
    const PanelViewModel::Fix steps = PanelViewModel::fix(problem.action);
    if (steps.listRoutesInUse) model_.listRoutesInUse();
    if (steps.perform) model_.perform(*steps.perform);
    if (steps.showSettings) showSettings(steps.settingsTab);
    if (steps.openSetup) navigation_.openSetup();
}
