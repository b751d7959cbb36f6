#pragma once

#include "sync/Library.h"

#include <optional>
#include <string>

// What changed between two reads of the same project, in a few words for the
// log and the windows. The caller compares the libraries first and asks about
// different ones only.
namespace ChangeDescription {

// Whether only the movement rate or size changed (the knobs a user turns
// live), which is sent on without a log line. False without an old library.
bool onlyMovementKnobsChanged(const std::optional<SoundSwitchLibrary>& from, const SoundSwitchLibrary& to);

// The short text of every other change, such as "Verse autoloop 5 renamed" or
// "3 names changed". `venueSwitched`: the selected venue is not the one the
// old library was read from.
std::string describeChange(const std::optional<SoundSwitchLibrary>& from, const SoundSwitchLibrary& to,
                           bool venueSwitched = false);

}  // namespace ChangeDescription
