#include "ui/panel/PanelWidgets.h"

#include "ui/common/Accessibility.h"
#include "ui/common/Contrast.h"
#include "ui/common/Symbols.h"
#include "ui/common/ViewStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ViewStyle;
using PanelViewModel::Tone;

namespace {

QColor color(Tone tone, const QPalette& palette) {
    switch (tone) {
    case Tone::green: return ViewStyle::green();
    case Tone::orange: return ViewStyle::orange();
    case Tone::yellow: return ViewStyle::yellow();
    case Tone::secondary: return ViewStyle::secondary(palette);
    }
    return palette.color(QPalette::WindowText);
}

ViewStyle::Colour colour(Tone tone) {
    return [tone](const QPalette& palette) { return color(tone, palette); };
}

// The tone as a symbol or a mark on what `behind` works out: a named tone
// stands out from it as a state's mark must.
ViewStyle::Colour markColour(Tone tone, ViewStyle::Colour behind = &ViewStyle::window) {
    return [tone, behind = std::move(behind)](const QPalette& palette) {
        const QColor shown = color(tone, palette);
        return tone == Tone::secondary ? shown : stateMark(shown, behind(palette));
    };
}

// A state symbol on what `behind` works out, named by the state it shows.
SymbolView* symbolView(std::string_view name, Tone tone, ViewStyle::Colour behind, int side, QWidget* parent) {
    auto* symbol = new SymbolView(name, markColour(tone, std::move(behind)), side, parent);
    Accessibility::nameImage(*symbol, qtText(Accessibility::symbolMeaning(name)));
    return symbol;
}

void paintRoundedBox(QWidget& widget, const QColor& fill, std::optional<QColor> border) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    painter.fillPath(path, fill);
    if (border) painter.strokePath(path, QPen(*border, 1));
}

}  // namespace

// ---- StatusHeader -------------------------------------------------------------

StatusHeader::StatusHeader(QWidget* parent)
    : QWidget(parent),
      dot_(new Dot(8, QFontMetrics(callout(font())).height(), this)),
      sentence_(plainLabel(this, true)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    auto* icon = plainLabel(this);
    icon->setFixedSize(36, 36);
    icon->setPixmap(QApplication::windowIcon().pixmap(QSize(36, 36), devicePixelRatioF()));
    Accessibility::decorative(*icon);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* name = plainLabel(this);
    name->setText(QStringLiteral("Ostrel Bridge"));
    name->setFont(headline(font()));
    texts->addWidget(name);

    auto* line = new QHBoxLayout;
    line->setSpacing(7);
    sentence_->setFont(callout(font()));
    setTextColor(*sentence_, colour(Tone::secondary));
    // The dot stands beside the sentence's first line, however many it wraps to.
    line->addWidget(dot_, 0, Qt::AlignTop);
    line->addWidget(sentence_, 1, Qt::AlignTop);
    texts->addLayout(line);
    row->addLayout(texts, 1);
}

void StatusHeader::apply(const PanelViewModel::Header& header) {
    sentence_->setText(qtText(header.sentence));
    // The panel applies the model's whole state on each of its changes, most
    // of which leave the dot as it was.
    if (header.dot == shownDot_) return;
    shownDot_ = header.dot;
    dot_->setColour(markColour(header.dot));
    Accessibility::nameImage(*dot_, qtText(PanelViewModel::dotMeaning(header.dot)));
}

QString StatusHeader::sentence() const { return sentence_->text(); }

// ---- ProblemCard --------------------------------------------------------------

ProblemCard::ProblemCard(const PanelViewModel::Card& card, std::function<void()> fix, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(symbolView(card.symbol, card.tone, &ProblemCard::background, 16, this), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* message = plainLabel(this, true);
    message->setFont(callout(font()));
    message->setText(qtText(card.message));
    column->addWidget(message);
    if (card.buttonTitle) {
        button_ = new QPushButton(qtText(*card.buttonTitle), this);
        button_->setFont(callout(font()));
        button_->setEnabled(card.buttonEnabled);
        // Two cards may offer the same action: the problem it fixes is said too.
        button_->setAccessibleDescription(qtText(card.message));
        connect(button_, &QPushButton::clicked, this, [fix = std::move(fix)] { fix(); });
        column->addWidget(button_, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
}

void ProblemCard::paintEvent(QPaintEvent*) {
    QColor border = color(Tone::orange, palette());
    border.setAlphaF(0.35f);
    paintRoundedBox(*this, fill(), border);
}

QColor ProblemCard::fill() {
    QColor fill = ViewStyle::orange();
    fill.setAlphaF(0.12f);
    return fill;
}

QColor ProblemCard::background(const QPalette& palette) { return boxed(palette, fill()); }

// ---- Checklist ------------------------------------------------------------------

Checklist::Checklist(Perform perform, QWidget* parent)
    : QWidget(parent), perform_(std::move(perform)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(12, 0, 12, 0);
    layout_->setSpacing(0);
}

void Checklist::apply(const std::vector<PanelViewModel::ChecklistRow>& rows) {
    if (rows == rows_) return;
    rows_ = rows;
    // A line may be going away inside its own button's click.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QFont rowFont = callout(font());
    for (const auto& row : rows_) {
        if (row.dividerAbove) layout_->addWidget(hairline(0.12, this));
        auto* line = new QWidget(this);
        line->setObjectName(qtText(row.id));
        line->setFont(rowFont);
        line->setMinimumHeight(34);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        h->addWidget(symbolView(
            row.symbol, row.symbolTone, [](const QPalette& p) { return boxed(p, background(p)); }, 16, line));
        auto* title = plainLabel(line);
        title->setFont(weighted(rowFont, QFont::Medium));
        title->setText(qtText(row.title));
        h->addWidget(title);
        // The detail takes the rest of the line and ends at its right edge.
        h->addSpacing(8);
        auto* detail = new DetailText(line);
        detail->setText(qtText(row.detail), row.emphasis ? qtText(*row.emphasis) : QString());
        h->addWidget(detail, 1);
        if (row.button) {
            auto* button = new QPushButton(qtText(row.button->title), line);
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            // A link on the checklist's faint background reads as a text must.
            followPalette(*button, [button] {
                const QPalette inherited = inheritedPalette(*button);
                const QColor shown =
                    ViewStyle::link(inherited, Contrast::over(background(inherited), ViewStyle::window(inherited)));
                if (button->palette().color(QPalette::ButtonText) == shown) return;
                QPalette palette = button->palette();
                palette.setColor(QPalette::ButtonText, shown);
                button->setPalette(palette);
            });
            connect(button, &QPushButton::clicked, this, [this, action = row.button->action] { perform_(action); });
            h->addWidget(button);
        }
        layout_->addWidget(line);
    }
    // Read and reached by Tab in the panel where they show.
    Accessibility::readAsLaidOut(*this);
}

QColor Checklist::background(const QPalette& palette) { return primary(palette, 0.05); }

void Checklist::paintEvent(QPaintEvent*) { paintRoundedBox(*this, background(palette()), std::nullopt); }

// ---- DetailText -------------------------------------------------------------------

DetailText::DetailText(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

void DetailText::setText(const QString& detail, const QString& emphasis) {
    detail_ = detail;
    emphasis_ = emphasis;
    setAccessibleName(emphasis.isEmpty() ? detail : detail + QLatin1Char(' ') + emphasis);
    updateGeometry();
    update();
}

DetailText::Runs DetailText::fitted(int width) const {
    const QFontMetrics plain(font());
    const QFontMetrics bold(weighted(font(), QFont::DemiBold));
    if (emphasis_.isEmpty()) return {plain.elidedText(detail_, Qt::ElideRight, width), {}};
    const int lead = plain.horizontalAdvance(detail_ + QLatin1Char(' '));
    if (lead + bold.horizontalAdvance(emphasis_) <= width) return {detail_, emphasis_};
    if (lead < width) return {detail_, bold.elidedText(emphasis_, Qt::ElideRight, width - lead)};
    return {plain.elidedText(detail_, Qt::ElideRight, width), {}};
}

QString DetailText::shownText() const {
    const Runs runs = fitted(width());
    return runs.emphasis.isEmpty() ? runs.detail : runs.detail + QLatin1Char(' ') + runs.emphasis;
}

// The line takes what its row leaves; it never widens the panel.
QSize DetailText::sizeHint() const { return minimumSizeHint(); }

QSize DetailText::minimumSizeHint() const {
    const QFontMetrics plain(font());
    return {plain.horizontalAdvance(QStringLiteral("…")), plain.height()};
}

void DetailText::paintEvent(QPaintEvent*) {
    const Runs runs = fitted(width());
    QPainter painter(this);
    const QFont boldFont = weighted(font(), QFont::DemiBold);
    const int detailWidth = fontMetrics().horizontalAdvance(runs.detail);
    const int emphasisWidth = runs.emphasis.isEmpty() ? 0
                                                      : fontMetrics().horizontalAdvance(QLatin1Char(' ')) +
                                                            QFontMetrics(boldFont).horizontalAdvance(runs.emphasis);
    // Trailing alignment: the line ends at the right edge.
    int x = std::max(0, width() - detailWidth - emphasisWidth);
    const int baseline = (height() + fontMetrics().ascent() - fontMetrics().descent()) / 2;
    painter.setPen(color(Tone::secondary, palette()));
    painter.drawText(x, baseline, runs.detail);
    if (!runs.emphasis.isEmpty()) {
        x += detailWidth + fontMetrics().horizontalAdvance(QLatin1Char(' '));
        painter.setFont(boldFont);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(x, baseline, runs.emphasis);
    }
}
