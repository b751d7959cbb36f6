#include "ui/setup/SetupWindow.h"

#include "ui/common/Accessibility.h"
#include "ui/common/Focus.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/ViewStyle.h"
#include "ui/setup/SetupBlocks.h"
#include "ui/setup/SetupConnectStep.h"
#include "ui/setup/SetupInstallStep.h"
#include "ui/setup/SetupRoutesStep.h"
#include "ui/setup/SetupTexts.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

using SetupView::Step;
using ViewStyle::qtText;

namespace {

constexpr QSize dotSize(24, 4);
constexpr int dotSpacing = 4;

}  // namespace

// ---- StepHeader ----------------------------------------------------------------

StepHeader::StepHeader(QWidget* parent) : QWidget(parent), line_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    line_->setTextFormat(Qt::RichText);
    line_->setFont(SetupStyle::sized(font(), 12, QFont::DemiBold));
    row->addWidget(line_);
    row->addStretch(1);
    // Room for the seven dots, which paintEvent draws at the right edge.
    const int dots = static_cast<int>(allCases<Step>().size());
    row->addSpacing(dots * dotSize.width() + (dots - 1) * dotSpacing);
    // The line's two colours come from the palette: another scheme writes it anew.
    ViewStyle::followPalette(*this, [this] {
        if (step_) apply(*step_);
    });
}

void StepHeader::apply(Step step) {
    step_ = step;
    const auto header = SetupViewModel::header(step);
    // Two colours in one line; both parts are our own fixed texts.
    line_->setText(QStringLiteral("<span style=\"color:%1\">%2</span><span style=\"color:%3\">%4</span>")
                       .arg(ViewStyle::secondary(palette()).name(QColor::HexArgb), qtText(header.lead).toHtmlEscaped(),
                            palette().color(QPalette::WindowText).name(QColor::HexArgb),
                            qtText(header.name).toHtmlEscaped()));
    line_->setAccessibleName(qtText(header.lead + header.name));
    dots_ = header.dots;
    update();
}

QString StepHeader::line() const { return line_->accessibleName(); }

void StepHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int count = static_cast<int>(dots_.size());
    double x = width() - (count * dotSize.width() + (count - 1) * dotSpacing);
    const double y = (height() - dotSize.height()) / 2.0;
    for (const auto tone : dots_) {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(x, y, dotSize.width(), dotSize.height()), 2, 2);
        painter.fillPath(capsule, tone == SetupViewModel::DotTone::accent ? ViewStyle::accent(palette())
                                                                          : ViewStyle::primary(palette(), 0.14));
        x += dotSize.width() + dotSpacing;
    }
}

// ---- SetupWindow ---------------------------------------------------------------

SetupWindow::SetupWindow(AppModelInterface& model, SetupServices services, QWidget* parent)
    : QWidget(parent),
      model_(model),
      services_(std::move(services)),
      header_(new StepHeader(this)),
      layout_(new QVBoxLayout(this)) {
    setObjectName(qtText(SetupTexts::windowIdentifier));
    setWindowTitle(qtText(SetupTexts::windowTitle));
    // The content has one size, and the window takes it where the screen has
    // room for it: no resizing. On a shorter screen the header and the page's
    // buttons stay and the page scrolls (StepPage).
    new ScreenFit::Keeper(
        *this, [] { return QSize(760, 520); }, [this](const QSize& size) { setFixedSize(size); });
    layout_->setContentsMargins(28, 22, 28, 22);
    layout_->setSpacing(16);
    layout_->addWidget(header_);

    // Escape closes the window, as it would a sheet or a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(&model_, &AppModelInterface::changed, this, &SetupWindow::followRequest);
}

SetupWindow::~SetupWindow() {
    // The pages read the model and follow its signal: they go first.
    delete page_;
    if (open_) model_.setSetupWindowOpen(false);
}

void SetupWindow::go(Step step) {
    // The step shown already keeps its page, and with it the page's own state.
    if (page_ && step == step_) return;
    step_ = step;
    header_->apply(step);
    if (page_) page_->leave();
    const SetupNavigation nav{step, [this](Step to) { go(to); }};
    switch (step) {
    case Step::welcome: page_ = new WelcomeStep(model_, nav, this); break;
    case Step::soundSwitch: page_ = new SoundSwitchStep(model_, nav, services_.home, this); break;
    case Step::localNetwork: page_ = new LocalNetworkStep(model_, nav, services_.waits(), this); break;
    case Step::done:
        page_ = new DoneStep(
            model_, nav, [this] { close(); }, this);
        break;
    case Step::routes: page_ = new RoutesStep(model_, nav, this); break;
    case Step::install: page_ = new InstallStep(model_, nav, this); break;
    case Step::connect: page_ = new ConnectStep(model_, nav, services_.waits(), this); break;
    }
    // A screen reader says the step and its title once, as the keyboard
    // enters the new page, then the control that has it.
    Accessibility::group(*page_, header_->line() + QStringLiteral(". ") + page_->title());
    layout_->addWidget(page_, 1);
    page_->show();
    Accessibility::readAsLaidOut(*this);
    // The new step has the keyboard, so that a screen reader reads it: its
    // default button where it has one, else its first control, but never
    // Back while something after it goes on (Skip): a second press would go
    // back a step.
    QWidget* focus = nullptr;
    for (auto* button : page_->findChildren<QPushButton*>()) {
        if (SetupButtons::isPrimary(*button) && Focus::takesTab(*button)) {
            focus = button;
            break;
        }
    }
    if (focus == nullptr) {
        const auto order = Focus::readingOrder(*page_);
        const auto takesTab = [](const QWidget* widget) { return Focus::takesTab(*widget); };
        auto first = std::find_if(order.begin(), order.end(), takesTab);
        if (first != order.end() && SetupButtons::isBack(**first)) {
            const auto after = std::find_if(std::next(first), order.end(), takesTab);
            if (after != order.end()) first = after;
        }
        if (first != order.end()) focus = *first;
    }
    if (focus != nullptr) focus->setFocus(Qt::OtherFocusReason);
}

void SetupWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window coming back from being minimised is still the same session.
    if (open_) return;
    // The request present at opening was made for an earlier window: only
    // later changes count.
    lastRequest_ = model_.setupStepRequest();
    go(Step::welcome);
    activateWindow();
    raise();
    setOpen(true);
}

void SetupWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide is the window being minimised; a closed window is
    // hidden by us.
    if (event->spontaneous() && !isHidden()) return;
    if (!open_) return;
    if (page_) {
        page_->leave();
        page_ = nullptr;
    }
    setOpen(false);
    emit closed();
}

void SetupWindow::setOpen(bool open) {
    open_ = open;
    model_.setSetupWindowOpen(open);
}

void SetupWindow::followRequest() {
    if (!open_) return;
    const auto request = model_.setupStepRequest();
    if (request == lastRequest_) return;
    lastRequest_ = request;
    if (!request) return;
    go(*request);
    // Cleared after the step is set, and remembered as cleared first, since
    // clearing it announces another change.
    lastRequest_ = std::nullopt;
    model_.setSetupStepRequest(std::nullopt);
}
