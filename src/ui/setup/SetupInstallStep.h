#pragma once

#include "ui/setup/SetupSteps.h"

#include <optional>

// The Install page: the ticked connections with their install state, a
// warning when writing closes SoundSwitch, one forward button that follows
// the plan, and the outcome of an install started here.
class InstallStep final : public StepView {
    Q_OBJECT
public:
    InstallStep(AppModelInterface& model, SetupNavigation nav, QWidget* parent = nullptr);

    // An install started from this page has returned.
    bool finished() const { return finished_; }
    void install(bool closingApproved);

protected:
    void refresh() override;

private:
    bool finished_ = false;
    // The install started here returned and the page hasn't shown it yet.
    bool returned_ = false;
    std::optional<SetupViewModel::InstallPage> shown_;
};
