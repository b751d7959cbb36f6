#pragma once

#include "mappings/RawValue.h"

namespace SetupView {

// The setup assistant's seven steps, in order.
enum class Step { welcome = 0, soundSwitch = 1, localNetwork = 2, routes = 3, install = 4, connect = 5, done = 6 };

}  // namespace SetupView

// fromRawValue<SetupView::Step> accepts 0 to 6 only.
template <>
struct RawValues<SetupView::Step> {
    using Step = SetupView::Step;
    static constexpr std::array cases{Step::welcome, Step::soundSwitch, Step::localNetwork, Step::routes,
                                      Step::install, Step::connect,     Step::done};
    static constexpr std::array<int, 7> raws{0, 1, 2, 3, 4, 5, 6};
};
