#include "ui/setup/SetupRoutesStep.h"

#include "ui/common/Accessibility.h"
#include "ui/common/CheckBox.h"
#include "ui/common/FittingScrollArea.h"
#include "ui/common/Focus.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/ViewStyle.h"
#include "ui/setup/SetupBlocks.h"
#include "ui/setup/SetupTexts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

using namespace SetupStyle;
using SetupViewModel::Helper;
using SetupViewModel::RouteRow;
using ViewStyle::qtText;
namespace T = SetupTexts;

namespace {

// A check box's text reads "&" as a keyboard mnemonic; device names are shown as written.
QString checkBoxText(std::string_view text) { return qtText(text).replace(QLatin1Char('&'), QStringLiteral("&&")); }

// The row's tick and its title, with the device chip beside it.
QWidget* tickWithTitle(QCheckBox* box, const std::optional<std::string>& chip) {
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    box->setParent(label);
    box->setFont(sized(box->font(), 14, QFont::DemiBold));
    row->addWidget(box);
    if (chip) row->addWidget(new DeviceChip(*chip, label));
    return label;
}

QWidget* card(QWidget* tick, QWidget* state) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    tick->setParent(content);
    row->addWidget(tick, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addSpacing(8);
    state->setParent(content);
    row->addWidget(state, 0, Qt::AlignVCenter);
    return routeCard(content);
}

}  // namespace

// ---- HelperSheet ---------------------------------------------------------------

HelperSheet::HelperSheet(AppModelInterface& model, Helper helper, QWidget* parent)
    : QDialog(parent),
      model_(model),
      helper_(helper),
      body_(new FittingScrollArea(new QWidget, this)),
      content_(new QVBoxLayout(body_->widget())) {
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(14);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(14);
    // The rows and the note scroll where the screen is too short for them;
    // the buttons stay.
    stack->addWidget(body_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    auto* open = SetupButtons::push(T::openAudioMIDISetup, [this] { model_.openAudioMIDISetup(); });
    // Return belongs to Done, whatever has the focus.
    open->setAutoDefault(false);
    buttons->addWidget(open);
    buttons->addStretch(1);
    auto* done = SetupButtons::primary(SetupButtons::push(T::done, [this] { accept(); }));
    done->setAutoDefault(false);
    buttons->addWidget(done);
    stack->addLayout(buttons);

    // 560 wide, and as tall as its rows and note need at that width, with no
    // room left over, where the screen has room for that.
    fit_ = new ScreenFit::Keeper(
        *this, [this] { return QSize(560, heightForWidthUncut(560)); },
        [this](const QSize& size) {
            setFixedWidth(size.width());
            const int bodyWidth =
                size.width() - layout()->contentsMargins().left() - layout()->contentsMargins().right();
            const int over = heightForWidthUncut(size.width()) - size.height();
            body_->setLimit(over > 0 ? std::max(0, body_->contentHeightForWidth(bodyWidth) - over) : QWIDGETSIZE_MAX);
            setFixedHeight(size.height());
        });
    connect(&model_, &AppModelInterface::changed, this, &HelperSheet::refresh);
    refresh();
}

int HelperSheet::heightForWidthUncut(int width) const {
    const QMargins margins = layout()->contentsMargins();
    const int bodyWidth = width - margins.left() - margins.right();
    return layout()->totalHeightForWidth(width) - body_->heightForWidth(bodyWidth) +
           body_->contentHeightForWidth(bodyWidth);
}

void HelperSheet::refresh() {
    const auto sheet = helper_ == Helper::usb ? SetupViewModel::usbHelper(model_.pluggedIPads(), model_.routeRows(),
                                                                          model_.autoOpenAudioMIDISetup())
                                              : SetupViewModel::wifiHelper(model_.midiSources());
    if (sheet == shown_) return;
    shown_ = sheet;
    setWindowTitle(qtText(sheet.title));

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(6);
    auto* title = wrapped(sheet.title, sized(font(), 17, QFont::Bold));
    title->setObjectName(QStringLiteral("sheetTitle"));
    heading->addWidget(title);
    auto* subtitle = wrapped(sheet.subtitle, sized(font(), 13));
    setTextColor(*subtitle, &ViewStyle::secondary);
    heading->addWidget(subtitle);
    stack->addLayout(heading);
    std::vector<QWidget*> rows;
    for (const auto& row : sheet.rows) rows.push_back(new CheckRow(row));
    stack->addWidget(new RowBox(rows));
    auto* note = wrapped(sheet.note, callout(font()));
    note->setObjectName(QStringLiteral("note"));
    setTextColor(*note, &ViewStyle::secondary);
    stack->addWidget(note);

    if (shownContent_) {
        // Out of the layout at once, so the sheet's height is the new content's alone.
        Focus::discard(*shownContent_);
    }
    shownContent_ = content;
    content_->addWidget(content);
    // Shown now, not on the next turn of the event loop, so the layout counts it.
    content->show();
    body_->scrollByKeyboard(qtText(sheet.title));
    // Measured afresh: the sheet's layout still holds the old content's height.
    body_->updateGeometry();
    fit_->apply();
    Accessibility::readAsLaidOut(*this);
}

// ---- RoutesStep ----------------------------------------------------------------

RoutesStep::RoutesStep(AppModelInterface& model, SetupNavigation nav, QWidget* parent)
    : StepView(model, std::move(nav), parent) {
    // Later changes of the keys tick again; the keys of the moment the page
    // appears are its starting point.
    keys_ = SetupViewModel::routeKeys(SetupViewModel::byKind(model_.routeRows()));
    tickNewRoutes();
    build();
}

RoutesStep::~RoutesStep() {
    if (sheet_) sheet_->close();
}

void RoutesStep::tickNewRoutes() {
    const auto devices = SetupViewModel::newRouteTicks(model_.routeRows(), model_.devices(), model_.setupDone(),
                                                       [this](const RouteRow& row) { return model_.wasUnticked(row); });
    if (devices) model_.setDevices(*devices);
}

void RoutesStep::refresh() {
    auto keys = SetupViewModel::routeKeys(SetupViewModel::byKind(model_.routeRows()));
    if (keys != keys_) {
        keys_ = std::move(keys);
        tickNewRoutes();
    }
    build();
}

void RoutesStep::help(Helper helper) {
    if (sheet_) sheet_->close();
    sheet_ = new HelperSheet(model_, helper, window());
    sheet_->open();
}

QWidget* RoutesStep::routeRow(const RouteRow& row) {
    auto* box = new CheckBox(checkBoxText(row.title()));
    boxes_.emplace_back(box);
    // The user's toggles, by mouse, keyboard or assistive technology. The
    // page keeps no tick of its own: the model's rows come back with it, and
    // a tick the model didn't take springs back.
    connect(box, &QCheckBox::toggled, this, [this, device = row.device](bool on) {
        model_.setRoute(device, on);
        build();
    });
    const auto chip = row.kind == RouteRow::Kind::other ? std::nullopt : std::optional(row.device);
    QWidget* tick = tickWithTitle(box, chip);

    const auto state = SetupViewModel::routeState(row);
    QWidget* view = nullptr;
    if (state.help) {
        auto* withHelp = new StateWithHelp(state.state, state.text, state.help->button,
                                           [this, helper = state.help->helper] { help(helper); });
        // Each connection may have one: which one it helps with is said too.
        withHelp->button()->setAccessibleDescription(qtText(row.title()));
        view = withHelp;
    } else {
        view = new StateLabel(state.state, state.text);
    }
    return card(tick, view);
}

QWidget* RoutesStep::noSessionRow() {
    auto* box = new CheckBox(qtText(T::wifiRouteTitle));
    box->setChecked(false);
    box->setEnabled(false);
    auto* withHelp = new StateWithHelp(CheckState::todo, T::noSessionYet, T::showMeHow, [this] { help(Helper::wifi); });
    withHelp->button()->setAccessibleDescription(qtText(T::wifiRouteTitle));
    return card(tickWithTitle(box, std::nullopt), withHelp);
}

void RoutesStep::applyTicks() {
    for (size_t i = 0; i < boxes_.size() && i < shown_->rows.size(); ++i) {
        if (!boxes_[i]) continue;
        const QSignalBlocker quiet(boxes_[i]);
        boxes_[i]->setChecked(shown_->rows[i].enabled);
        boxes_[i]->setEnabled(!shown_->busy);
    }
    if (next_) next_->setEnabled(shown_->continueEnabled);
}

void RoutesStep::build() {
    Shown shown{SetupViewModel::byKind(model_.routeRows()), model_.busy(), !model_.devices().empty()};
    // What the rows show besides their ticks: each row's identity and state
    // view. Ticks, busy and Continue change in place, so the box the user
    // just toggled keeps the keyboard focus, also when the tick changes what
    // the page doesn't show (the row's install state).
    const auto layout = [](const Shown& value) {
        std::vector<std::pair<std::string, SetupViewModel::RouteState>> rows;
        for (const auto& row : value.rows) rows.emplace_back(row.id(), SetupViewModel::routeState(row));
        return rows;
    };
    const bool sameLayout = shown_ && layout(shown) == layout(*shown_);
    shown_ = std::move(shown);
    if (sameLayout) {
        applyTicks();
        return;
    }

    boxes_.clear();
    auto* list = new QWidget;
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    for (const auto& row : shown_->rows) stack->addWidget(routeRow(row));
    if (SetupViewModel::showsNoSessionRow(shown_->rows)) stack->addWidget(noSessionRow());

    // The list unchanged where it fits, scrolling where it doesn't; the page
    // gives it the height there is (StepPage). The list's boxes and buttons
    // take Tab; the area around them doesn't.
    auto* scroll = new FittingScrollArea(list);

    auto* back = SetupButtons::back([this] { nav_.back(); });
    next_ = SetupButtons::primary(SetupButtons::push(T::continueTitle, [this] { nav_.next(); }));
    setPage(new StepPage(std::nullopt, T::routesTitle, T::routesSubtitle, scroll, {StepPage::Spacer{}, back, next_}));
    applyTicks();
}
