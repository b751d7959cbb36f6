#pragma once

#include "ui/common/ScreenFit.h"
#include "ui/setup/SetupSteps.h"

#include <QDialog>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

class FittingScrollArea;
class QCheckBox;
class QPushButton;
class QVBoxLayout;

// A help sheet over the setup window: two live checks that follow the model
// while it is open, a note, "Open Audio MIDI Setup" and Done.
class HelperSheet final : public QDialog {
    Q_OBJECT
public:
    HelperSheet(AppModelInterface& model, SetupViewModel::Helper helper, QWidget* parent);

    SetupViewModel::Helper helper() const { return helper_; }

private:
    void refresh();
    // Its height at `width` with nothing cut.
    int heightForWidthUncut(int width) const;

    AppModelInterface& model_;
    SetupViewModel::Helper helper_;
    FittingScrollArea* body_;
    QVBoxLayout* content_;
    ScreenFit::Keeper* fit_;
    QWidget* shownContent_ = nullptr;
    std::optional<SetupViewModel::HelperSheet> shown_;
};

// The Connections page: one row per route the model knows, a tick for each,
// and help for the ones the user has something to do about. While it is on
// screen it ticks routes that are new to the user.
class RoutesStep final : public StepView {
    Q_OBJECT
public:
    RoutesStep(AppModelInterface& model, SetupNavigation nav, QWidget* parent = nullptr);
    // An open sheet goes with the page.
    ~RoutesStep() override;

    // The help sheet that is open, if any.
    HelperSheet* sheet() const { return sheet_; }
    void help(SetupViewModel::Helper helper);

protected:
    void refresh() override;

private:
    // What the page shows; the page is rebuilt only when it changes.
    struct Shown {
        std::vector<SetupViewModel::RouteRow> rows;
        bool busy = false;
        bool continueEnabled = false;
        bool operator==(const Shown&) const = default;
    };

    void tickNewRoutes();
    void build();
    // Sets the boxes and Continue to the model's values, without a signal.
    void applyTicks();
    QWidget* routeRow(const SetupViewModel::RouteRow& row);
    QWidget* noSessionRow();

    std::vector<std::string> keys_;
    std::optional<Shown> shown_;
    // One per row of `shown_`, in its order.
    std::vector<QPointer<QCheckBox>> boxes_;
    QPointer<QPushButton> next_;
    QPointer<HelperSheet> sheet_;
};
