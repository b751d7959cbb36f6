#pragma once

#include "ui/panel/PanelViewModel.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class Dot;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The menu-bar panel's parts. Each applies a view-model value; none reads
// the model or calls anything but the function it was given.

// "Ostrel Bridge" above a coloured dot and the status sentence.
class StatusHeader : public QWidget {
    Q_OBJECT
public:
    explicit StatusHeader(QWidget* parent = nullptr);
    void apply(const PanelViewModel::Header& header);

    QString sentence() const;

private:
    Dot* dot_;
    std::optional<PanelViewModel::Tone> shownDot_;
    QLabel* sentence_;
};

// One problem: the warning symbol, the sentence and, when the problem has
// an action, one button that runs `fix`.
class ProblemCard : public QWidget {
    Q_OBJECT
public:
    ProblemCard(const PanelViewModel::Card& card, std::function<void()> fix, QWidget* parent = nullptr);

    QPushButton* button() const { return button_; }

    // What its symbol and sentence stand on: the orange tint over the window.
    static QColor background(const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QColor fill();

    QPushButton* button_ = nullptr;
};

// One line per item, hairlines between them, on a faint rounded background.
class Checklist : public QWidget {
    Q_OBJECT
public:
    using Perform = std::function<void(PanelViewModel::Problem::Action)>;
    explicit Checklist(Perform perform, QWidget* parent = nullptr);

    // Rebuilds the lines only when what they show changed.
    void apply(const std::vector<PanelViewModel::ChecklistRow>& rows);

    // What the lines stand on.
    static QColor background(const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Perform perform_;
    QVBoxLayout* layout_;
    std::vector<PanelViewModel::ChecklistRow> rows_;
};

// A one-line text in the secondary colour, optionally followed by one space
// and a semibold emphasis, cut at the end when the line is too short.
class DetailText : public QWidget {
    Q_OBJECT
public:
    explicit DetailText(QWidget* parent = nullptr);
    void setText(const QString& detail, const QString& emphasis = {});

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as drawn in the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Runs {
        QString detail;
        QString emphasis;
    };
    Runs fitted(int width) const;

    QString detail_;
    QString emphasis_;
};
