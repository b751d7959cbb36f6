#include "ui/setup/SetupInstallStep.h"

#include "ui/common/Accessibility.h"
#include "ui/common/Symbols.h"
#include "ui/common/ViewStyle.h"
#include "ui/setup/SetupBlocks.h"
#include "ui/setup/SetupTexts.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SetupStyle;
using SetupViewModel::ButtonAction;
using SetupViewModel::InstallRow;
using ViewStyle::qtText;
namespace T = SetupTexts;

namespace {

SymbolView* symbol(std::string_view name, ViewStyle::Colour colour, int side) {
    return new SymbolView(name, std::move(colour), side);
}

// One phase of a write, on a capsule.
class PhaseChip final : public QLabel {
public:
    explicit PhaseChip(std::string_view text) {
        setTextFormat(Qt::PlainText);
        setText(qtText(text));
        setFont(sized(font(), 12, QFont::DemiBold));
        setContentsMargins(11, 0, 11, 0);
        setFixedHeight(26);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        paintBox(*this, ViewStyle::primary(palette(), 0.08), ViewStyle::primary(palette(), 0.12), height() / 2.0);
        QLabel::paintEvent(event);
    }
};

QWidget* phases() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    bool first = true;
    for (const auto text : {T::phaseClose, T::phaseInstall, T::phaseReopen}) {
        if (!first) {
            auto* arrow = symbol("arrow.right", ViewStyle::stateMark(ViewStyle::orange(), &WarningBox::background), 14);
            Accessibility::decorative(*arrow);
            layout->addWidget(arrow);
        }
        first = false;
        layout->addWidget(new PhaseChip(text));
    }
    layout->addStretch(1);
    return row;
}

// The install icon's colour in the box of connections.
ViewStyle::Colour toneColour(InstallRow::Tone tone) {
    switch (tone) {
    case InstallRow::Tone::green: return ViewStyle::stateMark(ViewStyle::green(), &RowBox::background);
    case InstallRow::Tone::orange: return ViewStyle::stateMark(ViewStyle::orange(), &RowBox::background);
    case InstallRow::Tone::secondary: break;
    }
    return &ViewStyle::secondary;
}

// One ticked connection: its install icon, its title and chip, the note on
// what the install replaces, and its state in words.
QWidget* installRow(const InstallRow& shown) {
    auto* widget = new QWidget;
    widget->setMinimumHeight(40);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    auto* icon = symbol(shown.symbol, toneColour(shown.tone), 18);
    // The status at the row's end says it in words.
    Accessibility::decorative(*icon);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    auto* title = ViewStyle::plainLabel(widget);
    title->setObjectName(QStringLiteral("title"));
    title->setText(qtText(shown.row.title()));
    title->setFont(sized(widget->font(), 13, QFont::DemiBold));
    heading->addWidget(title);
    if (shown.row.kind != SetupViewModel::RouteRow::Kind::other) heading->addWidget(new DeviceChip(shown.row.device));
    heading->addStretch(1);
    column->addLayout(heading);
    if (shown.note) {
        auto* note = wrapped(*shown.note, callout(widget->font()));
        note->setObjectName(QStringLiteral("dropped"));
        setTextColor(*note, &ViewStyle::secondary);
        column->addWidget(note);
    }
    row->addLayout(column, 1);
    row->addSpacing(8);
    auto* status = ViewStyle::plainLabel(widget);
    status->setObjectName(QStringLiteral("status"));
    status->setText(qtText(shown.status));
    status->setFont(sized(widget->font(), 13));
    setTextColor(*status, &ViewStyle::secondary);
    row->addWidget(status, 0, Qt::AlignVCenter);
    return widget;
}

// The outcome: a red octagon for an error, a green check otherwise.
QWidget* resultLine(const std::string& text, bool isError) {
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("result"));
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QColor colour = isError ? ViewStyle::red() : ViewStyle::green();
    auto* icon = symbol(isError ? "xmark.octagon.fill" : "checkmark.circle.fill", ViewStyle::stateMark(colour), 16);
    icon->setAccessibleName(qtText(isError ? T::stateAttention : T::stateDone));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* label = wrapped(text, sized(widget->font(), 13));
    label->setObjectName(QStringLiteral("resultText"));
    setTextColor(*label, ViewStyle::stateText(colour));
    row->addWidget(label, 1);
    return widget;
}

QWidget* progressLine(const std::string& text) {
    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* spinner = new Spinner(16, widget);
    // The text beside it says it.
    Accessibility::decorative(*spinner);
    row->addWidget(spinner);
    auto* label = ViewStyle::plainLabel(widget);
    label->setObjectName(QStringLiteral("progress"));
    label->setText(qtText(text));
    label->setFont(sized(widget->font(), 13));
    setTextColor(*label, &ViewStyle::secondary);
    row->addWidget(label);
    return widget;
}

}  // namespace

InstallStep::InstallStep(AppModelInterface& model, SetupNavigation nav, QWidget* parent)
    : StepView(model, std::move(nav), parent) {
    // An outcome left from the Mappings tab or an earlier visit isn't this
    // page's; one of an install still running is.
    if (!model_.busy()) model_.setMessage(std::nullopt);
    refresh();
}

void InstallStep::install(bool closingApproved) {
    finished_ = false;
    refresh();
    // The install runs on without the page; only a page still there learns
    // that it returned.
    QCoro::connect(model_.installNow(closingApproved), this, [this] {
        finished_ = true;
        returned_ = true;
        refresh();
    });
}

void InstallStep::refresh() {
    SetupViewModel::InstallInput input;
    input.busy = model_.busy();
    input.restartingSoundSwitch = model_.restartingSoundSwitch();
    input.soundSwitchRunning = model_.soundSwitchRunning();
    input.planError = model_.planError();
    input.progress = model_.progress();
    if (const auto& message = model_.message()) input.message = std::pair(message->text, message->isError);
    input.routeRows = model_.routeRows();
    input.names = model_.connectionNames(model_.devices());
    input.finished = finished_;
    auto page = SetupViewModel::installPage(input, model_.plan());
    if (page == shown_ && !returned_) return;
    // What the install came to is spoken as it appears.
    const bool newResult = page.result && (!shown_ || shown_->result != page.result);
    shown_ = page;

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    if (page.warning) {
        auto* text = wrapped(*page.warning, sized(font(), 13));
        text->setObjectName(QStringLiteral("warning"));
        stack->addWidget(new WarningBox("info.circle", {text, phases()}));
    }
    std::vector<QWidget*> rows;
    if (page.errorRow) {
        rows.push_back(new CheckRow(*page.errorRow));
    } else {
        for (const auto& row : page.rows) rows.push_back(installRow(row));
    }
    stack->addWidget(new RowBox(rows));
    if (page.result) stack->addWidget(resultLine(page.result->first, page.result->second));

    auto act = [this, closingApproved = page.closingApproved](ButtonAction action) {
        switch (action) {
        case ButtonAction::back: nav_.back(); break;
        case ButtonAction::next: nav_.next(); break;
        case ButtonAction::install: install(closingApproved); break;
        case ButtonAction::startServer:
        case ButtonAction::none: break;
        }
    };
    std::vector<StepPage::ButtonItem> buttons;
    if (page.progress) buttons.push_back(progressLine(*page.progress));
    buttons.push_back(StepPage::Spacer{});
    auto* back = SetupButtons::back([this] { nav_.back(); });
    back->setEnabled(page.backEnabled);
    buttons.push_back(back);
    QPushButton* skip = page.skip ? SetupButtons::make(*page.skip, act) : nullptr;
    if (skip) buttons.push_back(skip);
    QPushButton* main = SetupButtons::make(page.main, act);
    buttons.push_back(main);
    // The install started here returned: the keyboard goes on with the page,
    // to its main button (Continue, or Install again), else to Skip.
    QWidget* forward = nullptr;
    if (returned_ && !input.busy && !input.restartingSoundSwitch) {
        returned_ = false;
        forward = main->isEnabled() ? main : skip;
    }
    setPage(new StepPage(std::nullopt, T::installTitle, page.subtitle, content, buttons), forward);
    if (newResult) Accessibility::announce(*this, qtText(page.result->first));
}
