#pragma once

#include <cstdint>
#include <vector>

#include "app/ModelState.h"
#include "app/ModelTypes.h"

// The status line and the checklist of the menu-bar panel.
namespace App {

using App::CheckItem;
using App::Status;

// A blocking card wins, then a closed SoundSwitch, then the route in use.
Status status(const ModelState& state);

// What already works, leaving out lines whose matter a problem card shows.
std::vector<CheckItem> checklist(const ModelState& state);

// The mapping changes the plan would make; 0 without a plan.
int64_t pendingMappings(const ModelState& state);
// A plan exists and needs no write.
bool mappingsUpToDate(const ModelState& state);

}  // namespace App
