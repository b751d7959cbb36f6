#pragma once

#include <string>
#include <vector>

#include "app/ModelState.h"
#include "app/ModelTypes.h"
#include "app/RouteRows.h"

// The problem cards, from the most basic problem to the most particular, and
// the ways of naming routes in sentences.
namespace App {

using App::Problem;

std::vector<Problem> problems(const ModelState& state);

// Some card blocks Ostrel Pad from reaching SoundSwitch.
bool needsAttention(const std::vector<Problem>& cards);
bool needsAttention(const ModelState& state);

// Rows named for a card: "this Mac", "<device> (USB-C)", or the device.
std::string cardNames(const RouteRows& rows);

// The routes of device names in words ("USB-C and this Mac"), for the
// checklist, the install outcome and the setup assistant.
std::string connectionNames(const ModelState& state, const std::vector<std::string>& names);
std::string connectionNames(const RouteRows& rows, const std::vector<std::string>& names);

}  // namespace App
