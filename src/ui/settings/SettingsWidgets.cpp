#include "ui/settings/SettingsWidgets.h"

#include "ui/common/Accessibility.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/Symbols.h"
#include "ui/common/ViewStyle.h"

#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>

using ViewStyle::qtText;

namespace {

// A confirmation is at least this wide, and wider by the room a title bar
// keeps for its buttons than the title itself.
constexpr int minimumConfirmationWidth = 440;
constexpr int titleBarRoom = 160;

}  // namespace

namespace SettingsWidgets {

namespace {

// The tone as a text, or as a symbol or a mark, in a section of the window:
// a group box's shade, darker than the window in a light scheme, lies behind.
QColor color(SettingsViewModel::Tone tone, const QPalette& palette, bool mark) {
    using Tone = SettingsViewModel::Tone;
    const QColor behind = ViewStyle::groupBox(palette);
    const auto state = [&behind, mark](const QColor& named) {
        return mark ? ViewStyle::stateMark(named, behind) : ViewStyle::stateText(named, behind);
    };
    switch (tone) {
    case Tone::green: return state(ViewStyle::green());
    case Tone::orange: return state(ViewStyle::orange());
    case Tone::red: return state(ViewStyle::red());
    case Tone::secondary: return ViewStyle::secondary(palette);
    case Tone::faint: return ViewStyle::primary(palette, 0.55 * 0.5);
    }
    return palette.color(QPalette::WindowText);
}

}  // namespace

ViewStyle::Colour colour(SettingsViewModel::Tone tone) {
    return [tone](const QPalette& palette) { return color(tone, palette, false); };
}

ViewStyle::Colour markColour(SettingsViewModel::Tone tone) {
    return [tone](const QPalette& palette) { return color(tone, palette, true); };
}

std::optional<SettingsViewModel::Outcome> writeOutcome(const AppModelInterface& model, bool withProgress) {
    if (model.progress() && !withProgress) return std::nullopt;
    std::optional<SettingsViewModel::Message> message;
    if (model.message()) message = SettingsViewModel::Message{model.message()->text, model.message()->isError};
    return SettingsViewModel::outcome(model.progress(), message);
}

QMessageBox* confirm(QWidget* parent, const SettingsViewModel::Confirmation& confirmation, bool destructive,
                     std::function<void()> accepted) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(qtText(confirmation.title));
    box->setTextFormat(Qt::PlainText);
    box->setText(qtText(confirmation.title));
    box->setInformativeText(qtText(confirmation.message));
    QPushButton* action = box->addButton(qtText(confirmation.button),
                                         destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(action);
    // A message box sizes itself to its words, which leaves its title cut in
    // the title bar; a spacer across its grid keeps it wide enough for the
    // title (in the title bar's bold, beside its buttons) and an easy message.
    QFont titleFont = box->font();
    titleFont.setBold(true);
    const int width = std::max(minimumConfirmationWidth,
                               QFontMetrics(titleFont).horizontalAdvance(box->windowTitle()) + titleBarRoom);
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [action, accepted = std::move(accepted)](QAbstractButton* button) {
                         if (button == action) accepted();
                     });
    // Placed by the window manager over its window, and kept on the screen.
    new ScreenFit::Keeper(*box);
    box->open();
    return box;
}

}  // namespace SettingsWidgets

// ---- OutcomeLine ------------------------------------------------------------------

OutcomeLine::OutcomeLine(QWidget* parent)
    : QWidget(parent),
      spinner_(new QProgressBar(this)),
      symbol_(new SymbolView("", ViewStyle::fixed(Qt::transparent), 16, this)),
      text_(ViewStyle::plainLabel(this, true)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(48, 8);
    row->addWidget(spinner_);
    row->addWidget(symbol_);
    row->addWidget(text_, 1);
    hide();
}

void OutcomeLine::apply(const std::optional<SettingsViewModel::Outcome>& outcome) {
    if (outcome == shown_) return;
    shown_ = outcome;
    setVisible(outcome.has_value());
    if (!outcome) return;
    spinner_->setVisible(outcome->inProgress);
    symbol_->setVisible(!outcome->inProgress);
    if (!outcome->inProgress) {
        symbol_->setSymbol(outcome->symbol, SettingsWidgets::markColour(outcome->tone));
        Accessibility::nameImage(*symbol_, qtText(Accessibility::symbolMeaning(outcome->symbol)));
    }
    text_->setText(qtText(outcome->text));
    ViewStyle::setTextColor(*text_, SettingsWidgets::colour(outcome->tone));
    // What a write came to, or a problem, is spoken as it appears; a step of
    // the write is only shown.
    if (!outcome->inProgress) Accessibility::announce(*this, text_->text());
}

QString OutcomeLine::text() const { return isVisibleTo(parentWidget()) ? text_->text() : QString(); }

// ---- FormSection ------------------------------------------------------------------------

FormSection::FormSection(const QString& title, QWidget* parent, QStringList selectable)
    : QGroupBox(title, parent), form_(new QFormLayout(this)), selectable_(std::move(selectable)) {
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // A label stands by the first line of a value of several lines.
    form_->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    form_->setHorizontalSpacing(16);
    form_->setVerticalSpacing(4);
    const QMargins margins = form_->contentsMargins();
    form_->setContentsMargins(margins.left(), 6, margins.right(), 6);
}

void FormSection::apply(const std::vector<SettingsViewModel::Row>& rows) {
    if (rows == rows_) return;
    rows_ = rows;
    while (form_->rowCount() > 0) form_->removeRow(0);
    for (const auto& row : rows_) {
        const QString label = qtText(row.label);
        if (label.isEmpty()) {
            form_->addRow(ViewStyle::captionLabel(qtText(row.value), this));
            continue;
        }
        auto* name = ViewStyle::plainLabel(this);
        name->setText(label);
        auto* value = ViewStyle::plainLabel(this, true);
        value->setText(qtText(row.value));
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        value->setObjectName(label);
        if (selectable_.contains(label)) value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form_->addRow(name, value);
    }
}

QString FormSection::value(const QString& label) const {
    const auto* value = findChild<QLabel*>(label, Qt::FindDirectChildrenOnly);
    return value ? value->text() : QString();
}
