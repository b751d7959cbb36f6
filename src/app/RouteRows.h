#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ModelState.h"
#include "app/ModelTypes.h"

// The routes by which Ostrel Pad reaches SoundSwitch, derived from the model's
// state on every call, and the changes of the ticked device names.
namespace App {

using App::RouteRow;
using RouteRows = std::vector<RouteRow>;

// The rows: this Mac, the iPads on USB, the network sessions, then the ticked
// and unticked names that no row shows yet.
RouteRows routeRows(const ModelState& state);

// Online, ticked, not ignored, and with mappings (or no install state while
// there is no plan).
bool isReady(const RouteRow& row, bool planKnown);
// isReady with the state's own plan.
bool reaches(const ModelState& state, const RouteRow& row);

// The row as the status message carries it.
BridgeStatus::RouteStatus routeStatus(const ModelState& state, const RouteRow& row);

// The rows the connected Pads' hellos name; none when no hello names a route.
std::optional<RouteRows> routesInUse(const ModelState& state, const RouteRows& rows);

// The route in use: the first ready candidate by kind, USB-C before Wi-Fi
// before this Mac before other devices. The candidates are inUse when present.
std::optional<RouteRow> activeRoute(const RouteRows& rows, const std::optional<RouteRows>& inUse, bool planKnown);
std::optional<RouteRow> activeRoute(const ModelState& state);

// The online rows by which the Mac hears Ostrel Pad now, in kind order.
RouteRows heardRoutes(const ModelState& state);

// The names setDevices stores: NFC, trimmed of spaces and tabs at both ends
// (line breaks stay), empty ones dropped, exact duplicates dropped.
std::vector<std::string> cleanedDevices(const std::vector<std::string>& names);

// The ticked and unticked names after the user ticks or unticks one device;
// devices is what setDevices receives.
struct DeviceChoice {
    std::vector<std::string> devices;
    std::vector<std::string> untickedNames;
    std::set<std::string> untickedRoutes;
};
DeviceChoice routeChoice(const ModelState& state, std::string_view device, bool enabled);

// The user unticked this row's device name at some time.
bool wasUnticked(const ModelState& state, const RouteRow& row);

// The ticked names with every connected route added that the project does not
// know and the user never unticked; none when there is nothing to add.
std::optional<std::vector<std::string>> devicesWithRoutesInUse(const ModelState& state);

}  // namespace App
