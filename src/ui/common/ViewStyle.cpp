/*
 * Works out colours, fonts and small widgets from a palette and keeps widgets in step with it. The
 * colour functions keep no state: they read a palette and, where something must be readable, hand
 * the colour and its background to Contrast. A follower, owned by the widget it serves, calls such
 * a function again on palette events and writes the result back. Followers read inheritedPalette()
 * and not the widget's own palette, because the widget's own already carries what they wrote.
 */
#include "ui/common/ViewStyle.h"

#include "ui/common/Accessibility.h"
#include "ui/common/Contrast.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace ViewStyle {

namespace {

// What a change of the inherited palette runs again. Its own changes of the
// widget's palette, made while it runs, don't run it again. It may watch the
// parent too: a widget whose colours come from a style sheet isn't told when
// the palette around it changes.
class PaletteFollower : public QObject {
public:
    // The widget owns the follower as a child, so the reference kept here stays valid for the
    // follower's life and nobody has to delete it. The filters are in place before the first run.
    PaletteFollower(QWidget& widget, std::function<void()> apply, bool watchesParent)
        : QObject(&widget), widget_(widget), apply_(std::move(apply)), watchesParent_(watchesParent) {
        widget.installEventFilter(this);
        watchParent();
        run();
    }
    void setApply(std::function<void()> apply) {
        apply_ = std::move(apply);
        run();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A new parent means another inherited palette. The watch moves first, so that later
        // changes are heard from the new parent and no longer from the old one.
        if (watched == &widget_ && event->type() == QEvent::ParentChange) {
            watchParent();
            // Without parent watching, parent_ stays null and only the widget's own palette events
            // count.
            run();
        } else if (event->type() == QEvent::PaletteChange && (watched == &widget_ || watched == parent_)) {
            run();
        }
        // The filter only listens: returning true would keep the event from the widget itself.
        return false;
    }

private:
    // parent_ is a QPointer, so it reads as null once the old parent is destroyed and no filter is
    // removed from a dead object. A widget without a parent leaves nothing watched.
    void watchParent() {
        if (!watchesParent_) return;
        if (parent_) parent_->removeEventFilter(this);
        parent_ = widget_.parentWidget();
        if (parent_) parent_->installEventFilter(this);
    }
    // Setting a palette delivers its change event at once, while apply_ is still running. The flag
    // turns that nested call away, which would otherwise recurse.
    void run() {
        if (running_) return;
        running_ = true;
        apply_();
        running_ = false;
    }

    QWidget& widget_;
    QPointer<QWidget> parent_;
    std::function<void()> apply_;
    const bool watchesParent_;
    bool running_ = false;
};

// The one follower of a widget's text colour: a new colour replaces it.
constexpr const char* textColourFollower = "ostrelTextColour";

// `from` moved toward `to` by `share`.
QColor towards(const QColor& from, const QColor& to, double share) {
    // A share of 0 gives `from`, 1 gives `to`; a channel going from 0 to 200 at 0.25 lands near
    // 50.
    QColor top = to;
    top.setAlphaF(static_cast<float>(share));
    return Contrast::over(top, from);
}

// The accent laid over the window at the least opacity, from `opacity` up,
// at which it stands `minimum`:1 from the window.
QColor tint(const QPalette& palette, double opacity, double minimum) {
    const QColor behind = window(palette);
    QColor accent = palette.color(QPalette::Highlight);
    // Tries 0.10, 0.12, 0.14 and so on when started at 0.10. Full opacity ends the loop even if
    // the ratio is still too low, as with an accent equal to the window. The clamp is needed
    // because a step can overshoot 1.
    for (;; opacity += 0.02) {
        accent.setAlphaF(static_cast<float>(std::min(opacity, 1.0)));
        const QColor laid = Contrast::over(accent, behind);
        if (opacity >= 1.0 || Contrast::ratio(laid, behind) >= minimum) return laid;
    }
}

}  // namespace

QColor green() { return QColor(0x34, 0xC7, 0x59); }
QColor orange() { return QColor(0xFF, 0x95, 0x00); }
QColor yellow() { return QColor(0xFF, 0xCC, 0x00); }
QColor red() { return QColor(0xFF, 0x3B, 0x30); }
QColor secondary(const QPalette& palette) { return primary(palette, 0.55); }

QColor stateText(const QColor& named, const QColor& behind) { return Contrast::standingOut(named, behind, 4.5); }

QColor stateMark(const QColor& named, const QColor& behind) { return Contrast::standingOut(named, behind, 3.0); }

Colour stateText(QColor named, Colour behind) {
    // The background is worked out from the same palette at each call, so both move together when
    // the scheme changes. An empty `behind` would throw when called.
    return [named, behind = std::move(behind)](const QPalette& palette) { return stateText(named, behind(palette)); };
}

Colour stateMark(QColor named, Colour behind) {
    return [named, behind = std::move(behind)](const QPalette& palette) { return stateMark(named, behind(palette)); };
}

QColor boxed(const QPalette& palette, const QColor& fill) { return Contrast::over(fill, window(palette)); }

QColor groupBox(const QPalette& palette) {
    // Drawn by the style on the window and read back: styles fill the frame
    // with an image or a shade, none with a colour of the palette.
    constexpr int side = 48;
    QImage drawn(side, side, QImage::Format_ARGB32_Premultiplied);
    // Filled first, since a style may paint a translucent shade or only part of the area; the
    // window then shows through as it would on screen.
    drawn.fill(window(palette));
    QStyleOptionFrame frame;
    frame.rect = drawn.rect();
    frame.palette = palette;
    frame.state = QStyle::State_Enabled;
    QPainter painter(&drawn);
    QApplication::style()->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &painter);
    painter.end();
    // The centre, pixel (24, 24), is well away from the frame's border and rounded corners.
    return drawn.pixelColor(side / 2, side / 2);
}

// The alpha stays in the colour, so what is seen depends on what it is painted on; boxed() gives
// the blended result over the window.
QColor primary(const QPalette& palette, double opacity) {
    QColor text = palette.color(QPalette::WindowText);
    text.setAlphaF(static_cast<float>(opacity));
    return text;
}

QColor window(const QPalette& palette) { return palette.color(QPalette::Window); }

QColor accent(const QPalette& palette, const QColor& behind) {
    return Contrast::standingOut(palette.color(QPalette::Highlight), behind, 3.0);
}

QColor accent(const QPalette& palette) { return accent(palette, window(palette)); }

QColor link(const QPalette& palette, const QColor& behind) {
    return Contrast::standingOut(palette.color(QPalette::Link), behind, 4.5);
}

TintedCard tintedCard(const QPalette& palette) { return {tint(palette, 0.10, 1.10), tint(palette, 0.30, 1.35)}; }

ProminentLook prominentLook(const QPalette& palette) {
    ProminentLook look;
    look.fill = palette.color(QPalette::Highlight);
    // Divides the brightness by 1.25: a value of 250 becomes 200.
    look.pressed = look.fill.darker(125);
    look.text = palette.color(QPalette::HighlightedText);
    QColor faded = look.fill;
    faded.setAlphaF(0.4f);
    // Blended into an opaque colour here, because the contrast is measured against it and
    // prominent() writes colours by name(), which drops the alpha.
    look.disabledFill = Contrast::over(faded, window(palette));
    // The highest ratio allowed for disabled text: a palette pair at 1.6:1 gives 2.0, one at 2.8:1
    // gives 2.8.
    const double most = std::max(2.0, Contrast::ratio(palette.color(QPalette::Disabled, QPalette::ButtonText),
                                                      palette.color(QPalette::Disabled, QPalette::Button)));
    QColor text = look.text;
    text.setAlphaF(0.85f);
    const QColor start = Contrast::over(text, look.disabledFill);
    look.disabledText = start;
    if (Contrast::ratio(start, look.disabledFill) <= most) return look;
    // Toward the fill, just far enough: the ratio falls as the text nears it.
    double low = 0;
    // `high` always meets the limit: at 1 the text equals the fill, a ratio of 1, and the limit is
    // at least 2. `low` is always too strong. If 0.5 passes, the next try is 0.25; sixteen
    // halvings narrow the gap to 1/65536.
    double high = 1;
    for (int halving = 0; halving < 16; ++halving) {
        const double middle = (low + high) / 2;
        if (Contrast::ratio(towards(start, look.disabledFill, middle), look.disabledFill) <= most) {
            high = middle;
        } else {
            low = middle;
        }
    }
    // Takes `high` because it is the end known to meet the limit.
    look.disabledText = towards(start, look.disabledFill, high);
    return look;
}

QFont headline(const QFont& base) {
    QFont font = base;
    // A 12-point base gives 13 points here, 11 in callout() and 10 in caption(). The base must be
    // sized in points: a font sized in pixels reports -1.
    font.setPointSizeF(base.pointSizeF() * 13.0 / 12.0);
    font.setWeight(QFont::Bold);
    return font;
}

QFont callout(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 11.0 / 12.0);
    return font;
}

QFont weighted(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

QFont caption(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 10.0 / 12.0);
    return font;
}

// A dialog counts as a window even when it has a parent, so it gets the application's palette for
// its class.
QPalette inheritedPalette(const QWidget& widget) {
    if (const QWidget* parent = widget.parentWidget(); parent && !widget.isWindow()) return parent->palette();
    return QApplication::palette(&widget);
}

// Each call adds a follower and leaves earlier ones running, unlike setTextColor(), which replaces
// its own.
void followPalette(QWidget& widget, std::function<void()> apply) {
    new PaletteFollower(widget, std::move(apply), true);
}

void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget.setPalette(palette);
}

void setTextColor(QWidget& widget, Colour color) {
    auto apply = [&widget, color = std::move(color)] {
        const QColor shown = color(inheritedPalette(widget));
        // Setting only a changed colour spares the widget a needless palette event.
        if (widget.palette().color(QPalette::WindowText) != shown) setTextColor(widget, shown);
    };
    // Looks at direct children only, so that a follower belonging to a nested widget isn't taken.
    // The cast relies on this name being given to nothing but a PaletteFollower.
    if (auto* follower = widget.findChild<QObject*>(textColourFollower, Qt::FindDirectChildrenOnly)) {
        static_cast<PaletteFollower*>(follower)->setApply(std::move(apply));
    } else {
        (new PaletteFollower(widget, std::move(apply), false))->setObjectName(textColourFollower);
    }
}

QWidget* hairline(double opacity, QWidget* parent) {
    class Hairline final : public QWidget {
    public:
        Hairline(double opacity, QWidget* parent) : QWidget(parent), opacity_(opacity) { setFixedHeight(1); }

    protected:
        // Reads the palette at each paint, so a changed scheme shows without a follower.
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), primary(palette(), opacity_)); }

    private:
        double opacity_;
    };
    auto* line = new Hairline(opacity, parent);
    Accessibility::decorative(*line);
    return line;
}

void prominent(QPushButton& button) {
    followPalette(button, [&button] {
        // The style sheet below alters the button's own palette, so the look is taken from the
        // inherited one.
        const ProminentLook look = prominentLook(inheritedPalette(button));
        // No outline of the style's own: it would be a dark dotted line on the fill.
        const QString sheet = QStringLiteral(
                                  "QPushButton { background-color: %1; color: %2; border: none; border-radius: 5px;"
                                  " padding: 4px 14px; outline: none; }"
                                  "QPushButton:pressed { background-color: %3; }"
                                  "QPushButton:disabled { background-color: %4; color: %5; }")
                                  .arg(look.fill.name(), look.text.name(), look.pressed.name(),
                                       look.disabledFill.name(), look.disabledText.name());
        // Setting a style sheet restyles the button, so an unchanged one is left alone.
        if (button.styleSheet() != sheet) button.setStyleSheet(sheet);
    });
}

QLabel* plainLabel(QWidget* parent, bool wrap) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QLabel* captionLabel(const QString& text, QWidget* parent, bool wrap) {
    auto* label = plainLabel(parent, wrap);
    label->setText(text);
    label->setFont(caption(label->font()));
    // Passed as a function, not as a colour, so the label follows the palette.
    setTextColor(*label, &secondary);
    return label;
}

}  // namespace ViewStyle
