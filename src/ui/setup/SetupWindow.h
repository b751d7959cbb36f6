#pragma once

#include "app/AppModelInterface.h"
#include "ui/setup/SetupSteps.h"

#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;
class StepView;

// The line above every page: "Step 3 of 7 · Local network" and one dot per
// step. The dots are drawn, not widgets: assistive technologies read the line.
class StepHeader final : public QWidget {
    Q_OBJECT
public:
    explicit StepHeader(QWidget* parent = nullptr);
    void apply(SetupView::Step step);
    QString line() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* line_;
    std::optional<SetupView::Step> step_;
    std::vector<SetupViewModel::DotTone> dots_;
};

// The setup window "Set up Ostrel Bridge": the step header over the page of
// the current step, on a fixed 760 × 520 content (less where the screen is
// smaller). Each time the window opens it starts at Welcome, and while it is
// open the model's setupWindowOpen is true and its step requests move the
// window.
class SetupWindow final : public QWidget {
    Q_OBJECT
public:
    SetupWindow(AppModelInterface& model, SetupServices services, QWidget* parent = nullptr);
    ~SetupWindow() override;

    SetupView::Step step() const { return step_; }
    void go(SetupView::Step step);
    StepView* page() const { return page_; }

Q_SIGNALS:
    // The window closed: by Done, or by the user.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followRequest();
    void setOpen(bool open);

    AppModelInterface& model_;
    SetupServices services_;
    StepHeader* header_;
    QVBoxLayout* layout_;
    StepView* page_ = nullptr;
    SetupView::Step step_ = SetupView::Step::welcome;
    bool open_ = false;
    std::optional<SetupView::Step> lastRequest_;
};
