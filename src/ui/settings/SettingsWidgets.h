#pragma once

#include "app/AppModelInterface.h"
#include "ui/common/Symbols.h"
#include "ui/settings/SettingsViewModel.h"

#include <QGroupBox>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QFormLayout;
class QLabel;
class QMessageBox;
class QProgressBar;

// The Settings window's shared parts. None reads the model.
namespace SettingsWidgets {

// A tone as a text in a section (a group box) of the window, and as a symbol
// or a mark there.
ViewStyle::Colour colour(SettingsViewModel::Tone tone);
ViewStyle::Colour markColour(SettingsViewModel::Tone tone);

// A confirmation dialog, opened without blocking: the title stays visible,
// one action button says what happens and runs `accepted`; dismissing it
// does nothing. It deletes itself when it closes.
// The model's write outcome: its progress (when `withProgress`), else its message.
std::optional<SettingsViewModel::Outcome> writeOutcome(const AppModelInterface& model, bool withProgress);

QMessageBox* confirm(QWidget* parent, const SettingsViewModel::Confirmation& confirmation, bool destructive,
                     std::function<void()> accepted);

}  // namespace SettingsWidgets

// A write's progress (a small spinning bar and the step) or its outcome
// (a symbol and the message); hidden when there is neither.
class OutcomeLine : public QWidget {
    Q_OBJECT
public:
    explicit OutcomeLine(QWidget* parent = nullptr);
    void apply(const std::optional<SettingsViewModel::Outcome>& outcome);
    QString text() const;

private:
    std::optional<SettingsViewModel::Outcome> shown_;
    QProgressBar* spinner_;
    SymbolView* symbol_;
    QLabel* text_;
};

// A titled box of labelled values (label left, value right). A row without
// a label is a plain line across the box. Rebuilt only when its rows change.
class FormSection : public QGroupBox {
    Q_OBJECT
public:
    // Values of the labels in `selectable` can be selected as text.
    explicit FormSection(const QString& title, QWidget* parent = nullptr, QStringList selectable = {});
    void apply(const std::vector<SettingsViewModel::Row>& rows);
    // The value shown beside `label`; empty when there is no such row.
    QString value(const QString& label) const;
    const std::vector<SettingsViewModel::Row>& rows() const { return rows_; }

private:
    QFormLayout* form_;
    QStringList selectable_;
    std::vector<SettingsViewModel::Row> rows_;
};
