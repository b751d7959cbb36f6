#include "ui/setup/SetupBlocks.h"

#include "ui/common/Accessibility.h"
#include "ui/common/FittingScrollArea.h"
#include "ui/common/Focus.h"
#include "ui/common/Symbols.h"
#include "ui/common/ViewStyle.h"
#include "ui/setup/SetupTexts.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using ViewStyle::green;
using ViewStyle::orange;
using ViewStyle::plainLabel;
using ViewStyle::qtText;
using ViewStyle::secondary;

namespace SetupStyle {

QFont sized(const QFont& base, int size, QFont::Weight weight) {
    QFont result = base;
    result.setPixelSize(size);
    result.setWeight(weight);
    return result;
}

QFont callout(const QFont& base) { return sized(base, 12); }

QLabel* wrapped(std::string_view text, const QFont& font) {
    auto* label = plainLabel(nullptr, true);
    label->setText(qtText(text));
    label->setFont(font);
    return label;
}

void paintBox(QWidget& widget, const QColor& fill, std::optional<QColor> border, double radius) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that the 1-pt border lies inside the edge.
    const QRectF box = QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, fill);
    if (border) painter.strokePath(path, QPen(*border, 1));
}

}  // namespace SetupStyle

using namespace SetupStyle;

namespace {

SymbolView* symbolView(std::string_view name, ViewStyle::Colour colour, int side, QWidget* parent) {
    return new SymbolView(name, std::move(colour), side, parent);
}

// Words for assistive technologies: the icons carry the state, so they say it.
QString stateName(CheckState state) {
    switch (state) {
    case CheckState::done: return qtText(SetupTexts::stateDone);
    case CheckState::waiting: return qtText(SetupTexts::stateWaiting);
    case CheckState::attention: return qtText(SetupTexts::stateAttention);
    case CheckState::todo: return qtText(SetupTexts::stateTodo);
    }
    return {};
}

const char* const primaryProperty = "setupPrimary";
const char* const backProperty = "setupBack";

// What the boxes are filled with, over the window; a state's symbol and
// text in a box stand out from that.
constexpr double rowBoxFill = 0.04;
constexpr double routeCardFill = 0.05;

QColor warningFill() {
    QColor fill = orange();
    fill.setAlphaF(0.12f);
    return fill;
}

// Marks a button as its window's default (what assistive technologies
// announce) exactly while it is enabled, that is while Return presses it.
class DefaultWhileEnabled final : public QObject {
public:
    explicit DefaultWhileEnabled(QPushButton& button) : QObject(&button), button_(button) {
        button.installEventFilter(this);
        button.setDefault(button.isEnabled());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) button_.setDefault(button_.isEnabled());
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton& button_;
};

}  // namespace

// ---- Spinner -------------------------------------------------------------------

Spinner::Spinner(int side, QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(side, side);
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % 12;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor base = palette().color(QPalette::WindowText);
    const double inner = side * 0.24;
    const double outer = side * 0.48;
    QPen pen;
    pen.setWidthF(std::max(1.2, side * 0.09));
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < 12; ++spoke) {
        // The newest spoke is the darkest; the eleven before it fade out.
        const int age = (phase_ - spoke + 12) % 12;
        QColor color = base;
        color.setAlphaF(static_cast<float>(0.85 - age * 0.06));
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        painter.rotate(spoke * 30.0);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.restore();
    }
}

void Spinner::showEvent(QShowEvent*) { timer_->start(); }
void Spinner::hideEvent(QHideEvent*) { timer_->stop(); }

// ---- CheckIcon -----------------------------------------------------------------

CheckIcon::CheckIcon(CheckState state, QWidget* parent) : QWidget(parent), state_(state) {
    setFixedSize(22, 22);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* shown = nullptr;
    switch (state) {
    case CheckState::done:
        shown = symbolView("checkmark.circle.fill", ViewStyle::stateMark(green(), &RowBox::background), 20, this);
        break;
    case CheckState::waiting: shown = new Spinner(16, this); break;
    case CheckState::attention:
        shown =
            symbolView("exclamationmark.triangle.fill", ViewStyle::stateMark(orange(), &RowBox::background), 20, this);
        break;
    case CheckState::todo: shown = symbolView("circle", &secondary, 20, this); break;
    }
    layout->addWidget(shown, 0, Qt::AlignCenter);
    // One image that says the state, not an image inside another both saying it.
    Accessibility::nameImage(*this, stateName(state));
    Accessibility::decorative(*shown);
}

// ---- CheckRow ------------------------------------------------------------------

CheckRow::CheckRow(const SetupViewModel::Check& check, QWidget* accessory, QWidget* parent) : QWidget(parent) {
    setMinimumHeight(60);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    row->addWidget(new CheckIcon(check.state, this), 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* title = plainLabel(this, true);
    title->setObjectName(QStringLiteral("title"));
    title->setText(qtText(check.title));
    const bool medium = check.state == CheckState::waiting;
    title->setFont(sized(font(), 14, medium ? QFont::Medium : QFont::DemiBold));
    const bool primaryColour = check.state == CheckState::done || check.state == CheckState::attention;
    setTextColor(*title, primaryColour ? ViewStyle::Colour([](const QPalette& p) { return ViewStyle::primary(p, 1); })
                                       : ViewStyle::Colour(&secondary));
    column->addWidget(title);
    if (check.detail) {
        auto* detail = plainLabel(this, true);
        detail->setObjectName(QStringLiteral("detail"));
        detail->setText(qtText(*check.detail));
        detail->setFont(callout(font()));
        setTextColor(*detail, &secondary);
        column->addWidget(detail);
    }
    row->addLayout(column, 1);
    if (accessory) {
        row->addSpacing(8);
        accessory->setParent(this);
        row->addWidget(accessory, 0, Qt::AlignVCenter);
    }
}

// ---- RowBox --------------------------------------------------------------------

RowBox::RowBox(const std::vector<QWidget*>& rows, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 0, 16, 0);
    stack->setSpacing(0);
    for (QWidget* each : rows) {
        if (stack->count() > 0) {
            stack->addWidget(ViewStyle::hairline(0.12, this));
            ++dividers_;
        }
        each->setParent(this);
        stack->addWidget(each);
    }
}

void RowBox::paintEvent(QPaintEvent*) {
    paintBox(*this, ViewStyle::primary(palette(), rowBoxFill), ViewStyle::primary(palette(), 0.08));
}

QColor RowBox::background(const QPalette& palette) {
    return ViewStyle::boxed(palette, ViewStyle::primary(palette, rowBoxFill));
}

// ---- StateLabel ----------------------------------------------------------------

StateLabel::StateLabel(CheckState state, std::string_view text, QWidget* parent)
    : QWidget(parent), text_(plainLabel(this)) {
    // It stands in a connection's card.
    const auto named = state == CheckState::attention ? std::optional(orange())
                       : state == CheckState::done    ? std::optional(green())
                                                      : std::nullopt;
    const ViewStyle::Colour mark = named ? ViewStyle::stateMark(*named, &RouteCard::background) : &secondary;
    const ViewStyle::Colour colour = named ? ViewStyle::stateText(*named, &RouteCard::background) : &secondary;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QWidget* icon = nullptr;
    switch (state) {
    case CheckState::done: icon = symbolView("checkmark.circle.fill", mark, 14, this); break;
    case CheckState::waiting: icon = new Spinner(12, this); break;
    case CheckState::attention: icon = symbolView("exclamationmark.triangle.fill", mark, 14, this); break;
    case CheckState::todo: break;
    }
    if (icon) {
        // The colour and shape say the state; the image says it in words too.
        Accessibility::nameImage(*icon, stateName(state));
        row->addWidget(icon);
    }
    text_->setText(qtText(text));
    text_->setFont(sized(font(), 13, QFont::Medium));
    setTextColor(*text_, colour);
    // One line: a long text is cut rather than wrapped.
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(text_->text()));
    row->addWidget(text_);
    setAccessibleName(stateName(state));
}

QString StateLabel::text() const { return text_->text(); }

// ---- StateWithHelp -------------------------------------------------------------

StateWithHelp::StateWithHelp(CheckState state, std::string_view text, std::string_view button,
                             std::function<void()> action, QWidget* parent)
    : QWidget(parent), button_(new QPushButton(qtText(button), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new StateLabel(state, text, this), 0, Qt::AlignRight);
    button_->setFont(sized(font(), 11));
    connect(button_, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    column->addWidget(button_, 0, Qt::AlignRight);
}

// ---- DeviceChip ----------------------------------------------------------------

DeviceChip::DeviceChip(std::string_view name, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    auto* label = plainLabel(this);
    label->setText(qtText(name));
    label->setFont(sized(font(), 12, QFont::Medium));
    setTextColor(*label, &secondary);
    layout->addWidget(label);
    setToolTip(qtText(SetupTexts::deviceChipTooltip));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DeviceChip::paintEvent(QPaintEvent*) { paintBox(*this, ViewStyle::primary(palette(), 0.08), std::nullopt, 6); }

// ---- WarningBox ----------------------------------------------------------------

WarningBox::WarningBox(std::string_view symbol, const std::vector<QWidget*>& content, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto* mark = symbolView(symbol, ViewStyle::stateMark(orange(), &WarningBox::background), 18, this);
    // Its words say what it marks.
    Accessibility::decorative(*mark);
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    for (QWidget* each : content) {
        each->setParent(this);
        // Texts take the box's width and wrap in it; controls keep their own size.
        const bool control = qobject_cast<QAbstractButton*>(each) != nullptr;
        column->addWidget(each, 0, control ? Qt::AlignLeft : Qt::Alignment());
    }
    row->addLayout(column, 1);
}

void WarningBox::paintEvent(QPaintEvent*) {
    QColor border = orange();
    border.setAlphaF(0.35f);
    paintBox(*this, warningFill(), border);
}

QColor WarningBox::background(const QPalette& palette) { return ViewStyle::boxed(palette, warningFill()); }

// ---- FeatureLine ---------------------------------------------------------------

FeatureLine::FeatureLine(const SetupViewModel::Feature& feature, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Its accent stands out from the window, as a symbol must.
    auto* symbol = symbolView(
        feature.symbol, [](const QPalette& p) { return ViewStyle::accent(p); }, 22, this);
    Accessibility::decorative(*symbol);
    // Centred in a column 28 wide.
    symbol->setFixedWidth(28);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* title = plainLabel(this, true);
    title->setText(qtText(feature.title));
    title->setFont(sized(font(), 14, QFont::DemiBold));
    column->addWidget(title);
    auto* detail = plainLabel(this, true);
    detail->setText(qtText(feature.detail));
    detail->setFont(sized(font(), 13));
    setTextColor(*detail, &secondary);
    column->addWidget(detail);
    row->addLayout(column, 1);
}

// ---- StepPage ------------------------------------------------------------------

StepPage::StepPage(std::optional<QIcon> icon, std::string_view title, std::string_view subtitle, QWidget* content,
                   const std::vector<ButtonItem>& buttons, QWidget* parent)
    : QWidget(parent),
      title_(qtText(title)),
      body_(new FittingScrollArea(new QWidget, this)),
      list_(qobject_cast<FittingScrollArea*>(content)),
      buttons_(new QHBoxLayout) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    auto* top = new QVBoxLayout(body_->widget());
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(16);
    if (icon) {
        // A 64 × 64 image whose outer tenth is empty margin: the page lays out 51.2 × 51.2.
        auto* image = plainLabel(this);
        image->setObjectName(QStringLiteral("icon"));
        image->setPixmap(icon->pixmap(QSize(52, 52), devicePixelRatioF()));
        image->setFixedSize(52, 52);
        Accessibility::decorative(*image);
        top->addWidget(image);
    }
    auto* heading = new QVBoxLayout;
    heading->setSpacing(6);
    auto* titleLabel = plainLabel(this, true);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setText(qtText(title));
    titleLabel->setFont(sized(font(), 20, QFont::Bold));
    heading->addWidget(titleLabel);
    auto* subtitleLabel = plainLabel(this, true);
    subtitleLabel->setObjectName(QStringLiteral("subtitle"));
    subtitleLabel->setText(qtText(subtitle));
    subtitleLabel->setFont(sized(font(), 13));
    subtitleLabel->setMaximumWidth(620);
    setTextColor(*subtitleLabel, &secondary);
    // In a row of its own: a column measures the height of each of its items
    // at its own full width, a row at the width the item will have.
    auto* subtitleRow = new QHBoxLayout;
    subtitleRow->addWidget(subtitleLabel, 1);
    subtitleRow->addStretch();
    heading->addLayout(subtitleRow);
    top->addLayout(heading);
    if (content) {
        content->setParent(this);
        top->addWidget(content);
    }
    stack->addWidget(body_);
    stack->addStretch(1);
    QHBoxLayout* row = buttons_;
    row->setSpacing(10);
    for (const auto& item : buttons) {
        if (std::holds_alternative<Spacer>(item)) {
            row->addStretch(1);
        } else if (QWidget* widget = std::get<QWidget*>(item)) {
            widget->setParent(this);
            row->addWidget(widget);
        }
    }
    stack->addLayout(row);
    // Where no control in it takes Tab (and so scrolls it into view), the
    // part that scrolls is a stop of its own while it is cut.
    const auto inside = body_->widget()->findChildren<QWidget*>();
    if (std::none_of(inside.begin(), inside.end(), [](const QWidget* each) { return Focus::takesTab(*each); }))
        body_->scrollByKeyboard(qtText(title));
}

void StepPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitBody();
}

void StepPage::fitBody() {
    // All the height the buttons leave.
    const int room = std::max(0, height() - buttons_->sizeHint().height() - layout()->spacing());
    body_->setLimit(room);
    if (list_ != nullptr && list_->widget() != nullptr) {
        const int width = body_->width();
        const int whole = list_->contentHeightForWidth(width);
        // What the page shows besides the list.
        const int rest = body_->contentHeightForWidth(body_->width()) - list_->heightForWidth(width);
        const QLayout* rows = list_->widget()->layout();
        const QLayoutItem* first = rows != nullptr ? rows->itemAt(0) : nullptr;
        const int firstRow = std::min(whole, first != nullptr ? first->sizeHint().height() : 0);
        list_->setLimit(room - rest >= firstRow ? room - rest : QWIDGETSIZE_MAX);
    }
    layout()->activate();
}

// ---- RouteCard -----------------------------------------------------------------

RouteCard::RouteCard(QWidget* content, QWidget* parent) : QWidget(parent) {
    setMinimumHeight(58);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    content->setParent(this);
    layout->addWidget(content, 1, Qt::AlignVCenter);
}

void RouteCard::paintEvent(QPaintEvent*) {
    paintBox(*this, ViewStyle::primary(palette(), routeCardFill), ViewStyle::primary(palette(), 0.14));
}

QColor RouteCard::background(const QPalette& palette) {
    return ViewStyle::boxed(palette, ViewStyle::primary(palette, routeCardFill));
}

QWidget* routeCard(QWidget* content) { return new RouteCard(content); }

// ---- Buttons -------------------------------------------------------------------

namespace SetupButtons {

QPushButton* standard(QPushButton* button) {
    button->setFont(sized(button->font(), 13));
    button->setMinimumHeight(28);
    // Room beside the title, as the platform's push buttons have.
    button->setMinimumWidth(QFontMetrics(button->font()).horizontalAdvance(button->text()) + 28);
    return button;
}

QPushButton* push(std::string_view title, std::function<void()> action) {
    auto* result = standard(new QPushButton(qtText(title)));
    QObject::connect(result, &QPushButton::clicked, result, [action = std::move(action)] { action(); });
    return result;
}

QPushButton* back(std::function<void()> action) {
    QPushButton* button = push(SetupTexts::back, std::move(action));
    button->setProperty(backProperty, true);
    return button;
}

bool isBack(const QWidget& widget) { return widget.property(backProperty).toBool(); }

QPushButton* prominent(QPushButton* button) {
    standard(button);
    ViewStyle::prominent(*button);
    return button;
}

QPushButton* primary(QPushButton* button) { return returnPresses(prominent(button)); }

QPushButton* returnPresses(QPushButton* button) {
    button->setProperty(primaryProperty, true);
    // Outside a dialog Qt has no default button: a shortcut for the whole
    // window stands in for it. A disabled button's shortcut stays quiet, and
    // only an enabled one is announced as the default.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), button);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled() && button->isVisible()) button->click();
        });
    }
    new DefaultWhileEnabled(*button);
    return button;
}

bool isPrimary(const QPushButton& button) { return button.property(primaryProperty).toBool(); }

}  // namespace SetupButtons
