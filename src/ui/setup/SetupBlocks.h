#pragma once

#include "ui/common/ViewStyle.h"
#include "ui/setup/SetupViewModel.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QWidget>

#include <functional>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

class FittingScrollArea;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

// The small views every setup page is put together from. Each shows exactly
// the values it is given; none reads the model or keeps state between two
// computations of its page.
namespace SetupStyle {

// A font at one of the page's sizes. The pages were measured in points of a
// 1× screen, so a size here is a logical pixel size.
QFont sized(const QFont& base, int size, QFont::Weight weight = QFont::Normal);
// The callout style: notes and details under a title.
QFont callout(const QFont& base);
// A plain-text label that wraps, in that font.
QLabel* wrapped(std::string_view text, const QFont& font);

// The colours the pages take from the palette: ViewStyle's, and so
// following the scheme.
using ViewStyle::setTextColor;

// A rounded rectangle filled with `fill`, with a 1-pt border inside its edge.
void paintBox(QWidget& widget, const QColor& fill, std::optional<QColor> border, double radius = 10);

}  // namespace SetupStyle

// An indeterminate busy indicator: twelve spokes whose brightness turns
// around, drawn by us at any size. It turns only while it is on screen.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int side, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_;
    int phase_ = 0;
};

// A check row's state icon: a symbol, or the spinner while waiting, always in
// the same 22 × 22 place.
class CheckIcon : public QWidget {
    Q_OBJECT
public:
    explicit CheckIcon(CheckState state, QWidget* parent = nullptr);
    CheckState state() const { return state_; }

private:
    CheckState state_;
};

// One check: its state icon, a title, an optional detail and an optional
// control at the right edge. At least 60 high.
class CheckRow : public QWidget {
    Q_OBJECT
public:
    CheckRow(const SetupViewModel::Check& check, QWidget* accessory = nullptr, QWidget* parent = nullptr);
};

// Rows stacked in a framed box, a divider between two rows.
class RowBox : public QWidget {
    Q_OBJECT
public:
    explicit RowBox(const std::vector<QWidget*>& rows, QWidget* parent = nullptr);
    int dividers() const { return dividers_; }

    // What its rows stand on: its faint fill over the window.
    static QColor background(const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int dividers_ = 0;
};

// A one-line state: a small icon (none for todo) and the text, coloured by the state.
class StateLabel : public QWidget {
    Q_OBJECT
public:
    StateLabel(CheckState state, std::string_view text, QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* text_;
};

// A state line with a small help button under it.
class StateWithHelp : public QWidget {
    Q_OBJECT
public:
    StateWithHelp(CheckState state, std::string_view text, std::string_view button, std::function<void()> action,
                  QWidget* parent = nullptr);
    QPushButton* button() const { return button_; }

private:
    QPushButton* button_;
};

// A MIDI device name as SoundSwitch knows it, on one line.
class DeviceChip : public QWidget {
    Q_OBJECT
public:
    explicit DeviceChip(std::string_view name, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An orange box with a symbol beside free content.
class WarningBox : public QWidget {
    Q_OBJECT
public:
    WarningBox(std::string_view symbol, const std::vector<QWidget*>& content, QWidget* parent = nullptr);

    // What its content stands on: the orange tint over the window.
    static QColor background(const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One feature line: an accent symbol, a title and a detail.
class FeatureLine : public QWidget {
    Q_OBJECT
public:
    explicit FeatureLine(const SetupViewModel::Feature& feature, QWidget* parent = nullptr);
};

// The frame of one page: an optional icon, the title, the subtitle, the
// content, then the buttons at the bottom. The buttons come as the step
// gives them; put a stretch first to push them to the right edge.
//
// The page takes the height it is given. Where that is too little for all it
// shows, the buttons keep their place and what stands above them scrolls. A
// content that scrolls on its own (a FittingScrollArea) gives up its height
// first; once it is down to its first row, it shows whole and the page
// scrolls instead, so that only one of them scrolls at a time.
class StepPage : public QWidget {
    Q_OBJECT
public:
    struct Spacer {};
    using ButtonItem = std::variant<Spacer, QWidget*>;

    StepPage(std::optional<QIcon> icon, std::string_view title, std::string_view subtitle, QWidget* content,
             const std::vector<ButtonItem>& buttons, QWidget* parent = nullptr);
    const QString& title() const { return title_; }

    // What scrolls: everything above the buttons.
    FittingScrollArea* body() const { return body_; }

    bool hasHeightForWidth() const override { return false; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitBody();

    QString title_;
    FittingScrollArea* body_;
    FittingScrollArea* list_;
    QHBoxLayout* buttons_;
};

// The card frame of a connection row.
class RouteCard : public QWidget {
    Q_OBJECT
public:
    explicit RouteCard(QWidget* content, QWidget* parent = nullptr);

    // What its content stands on: its faint fill over the window.
    static QColor background(const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
};
QWidget* routeCard(QWidget* content);

namespace SetupButtons {

// A push button at the pages' control size.
QPushButton* standard(QPushButton* button);
// A standard push button that calls `action` on each click.
QPushButton* push(std::string_view title, std::function<void()> action);
// "Back", going a step back.
QPushButton* back(std::function<void()> action);
bool isBack(const QWidget& widget);
// The page's default button: Return presses it while it is enabled,
// whatever has the focus in its window; announced as the default while it is
// enabled.
QPushButton* returnPresses(QPushButton* button);
// The default button with the prominent look.
QPushButton* primary(QPushButton* button);
// The prominent look alone: Return leaves it alone.
QPushButton* prominent(QPushButton* button);
// Whether Return presses it: the page's way forward.
bool isPrimary(const QPushButton& button);

}  // namespace SetupButtons
