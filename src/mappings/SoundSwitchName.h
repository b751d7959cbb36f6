#pragma once

#include <string_view>

namespace SoundSwitchName {

// Every control name in SoundSwitch's mappings and settings files begins with this.
inline constexpr std::string_view prefix = "SoundSwitch.Controls.";

}  // namespace SoundSwitchName
