#pragma once

#include "platform/ContinuousWait.h"
#include "ui/setup/SetupSteps.h"

#include <memory>
#include <optional>

// The Connect page: three live checks that turn green as Ostrel Pad finds
// this Mac, the Mac hears it and SoundSwitch listens; after 20 s without a Pad
// a hint on the local network.
class ConnectStep final : public StepView {
    Q_OBJECT
public:
    ConnectStep(AppModelInterface& model, SetupNavigation nav, std::unique_ptr<Platform::ContinuousWait> wait,
                QWidget* parent = nullptr);

    bool waitedLong() const { return waitedLong_; }

protected:
    void refresh() override;

private:
    void act(const SetupViewModel::ConnectAccessory& accessory);
    QWidget* check(const SetupViewModel::ConnectCheck& check);

    std::unique_ptr<Platform::ContinuousWait> wait_;
    bool waitedLong_ = false;
    std::optional<SetupViewModel::ConnectPage> shown_;
};
