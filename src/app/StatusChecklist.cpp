/*
 * Derives the panel's status line and its checklist afresh from the model's state, and stores
 * nothing between calls. Both functions take their rows from routeRows and judge them with
 * routesInUse and activeRoute, so line and list rest on the same routes. The checklist also
 * compares the problem cards' kinds with each line's subject. Its items come in a fixed order:
 * SoundSwitch, mappings, routes, project names.
 */
#include "app/StatusChecklist.h"

#include <algorithm>
#include <initializer_list>

#include "app/AppTexts.h"
#include "app/Problems.h"
#include "app/RouteRows.h"

namespace App {

namespace T = AppTexts;
using Kind = RouteRow::Kind;
using Live = RouteRow::Live;
using Action = Problem::Action;

namespace {

// The texts are views, while the items own their strings.
std::string str(std::string_view text) { return std::string(text); }

// The project's name: the library's when one was read, else the folder's
// name without its extension.
std::string projectName(const ModelState& state) {
    if (state.server.library) return state.server.library->project;
    // Without a library, state.project must be set; checklist tests it before calling. A path
    // ending in a slash has an empty file name, so the loop steps up once: "/Music/Show.x/"
    // becomes "/Music/Show.x", whose stem is "Show". The has_relative_path test ends the loop at
    // the root, which is its own parent.
    std::filesystem::path folder = *state.project;
    while (!folder.empty() && !folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    return folder.stem().string();
}

// The "route:" prefix keeps these ids apart from the fixed ones such as "names". The item starts
// as done, because readyRoutes has already chosen the row.
CheckItem routeItem(const RouteRow& route) {
    CheckItem item{"route:" + route.id(), {}, {}, std::nullopt, true, std::nullopt};
    switch (route.kind) {
    case Kind::mac: item.title = str(T::ostrelPad), item.detail = str(T::openOnThisMac); break;
    case Kind::usb: item.title = str(T::iPad), item.detail = str(T::connectedOverUSB); break;
    case Kind::wifi: item.title = str(T::iPad), item.detail = str(T::connectedOverWifi); break;
    case Kind::other: item.title = route.device, item.detail = str(T::connectedLower); break;
    }
    return item;
}

// When hellos name routes, several rows can be ready at once; otherwise the result holds at most
// the single row activeRoute picks.
RouteRows readyRoutes(const ModelState& state, const RouteRows& rows) {
    const auto inUse = routesInUse(state, rows);
    RouteRows ready;
    if (!inUse) {
        if (auto route = activeRoute(rows, std::nullopt, state.plan.has_value())) ready.push_back(std::move(*route));
        return ready;
    }
    for (const auto& row : *inUse) {
        if (!reaches(state, row)) continue;
        // Two items with the same id would stand for one route, so a repeated row is dropped.
        if (std::any_of(ready.begin(), ready.end(), [&](const RouteRow& r) { return r.id() == row.id(); })) continue;
        ready.push_back(row);
    }
    return ready;
}

}  // namespace

Status status(const ModelState& state) {
    if (needsAttention(state)) return Status::cantReach();
    if (!state.soundSwitchRunning) return Status::soundSwitchClosed();
    const RouteRows rows = routeRows(state);
    // The rows are built once and serve both calls, so the candidates and the fallback come from
    // the same list.
    if (auto route = activeRoute(rows, routesInUse(state, rows), state.plan.has_value()))
        return Status::ready(std::move(*route));
    return Status::waiting();
}

std::vector<CheckItem> checklist(const ModelState& state) {
    const auto cards = problems(state);
    const RouteRows rows = routeRows(state);
    // True when at least one card is of one of the given kinds.
    auto shown = [&](std::initializer_list<Problem::Kind> kinds) {
        return std::any_of(cards.begin(), cards.end(), [&](const Problem& p) {
            return std::find(kinds.begin(), kinds.end(), p.kind) != kinds.end();
        });
    };
    std::vector<CheckItem> items;

    // The project test also guards projectName, which dereferences the path when no library was
    // read.
    if (state.project && !shown({Problem::Kind::noProject(), Problem::Kind::unreadableProject()})) {
        CheckItem item{"soundswitch", str(T::soundSwitch), {}, std::nullopt, false, std::nullopt};
        if (state.soundSwitchRunning) {
            item.detail = str(T::project);
            item.emphasis = projectName(state);
            item.done = true;
        } else if (state.soundSwitchInstalled) {
            item.detail = str(T::notOpen);
            item.button = CheckItem::Button{str(T::open), Action::openSoundSwitch};
        } else {
            item.detail = str(T::notOnThisMac);
        }
        items.push_back(std::move(item));
    }

    if (state.plan && !shown({Problem::Kind::mappings()})) {
        CheckItem item{"controls", str(T::mappingsTitle), {}, std::nullopt, false, std::nullopt};
        // Done means the plan lists a device, even if changes are still pending; pendingMappings
        // counts those.
        if (!state.plan->devices.empty()) {
            std::vector<std::string> names;
            for (const auto& device : state.plan->devices) names.push_back(device.name);
            item.detail = str(T::installedFor) + connectionNames(rows, names);
            item.done = true;
        } else {
            item.detail = str(T::noConnectionTicked);
        }
        items.push_back(std::move(item));
    }

    const RouteRows ready = readyRoutes(state, rows);
    for (const auto& route : ready) items.push_back(routeItem(route));
    // Looks at all rows, ready or not. An online row that is not ticked thus gives no route item,
    // yet still keeps the "not connected" item away, as does an iPad waiting to be enabled.
    const bool anyOnline =
        std::any_of(rows.begin(), rows.end(), [](const RouteRow& r) { return r.live == Live::online; });
    if (ready.empty() && !anyOnline && state.usbIPadsNotEnabled.empty())
        items.push_back(CheckItem{"route", str(T::iPad), str(T::notConnectedLower), std::nullopt, false, std::nullopt});

    if (!shown({Problem::Kind::localNetwork(), Problem::Kind::noProject(), Problem::Kind::unreadableProject()})) {
        CheckItem item{"names", str(T::projectSync), {}, std::nullopt, false, std::nullopt};
        // The item is done only with a library read and at least one client; the number is spelled
        // out from two clients on.
        const size_t pads = state.server.clients.size();
        if (!state.server.library)
            item.detail = str(T::notReadYet);
        else if (pads == 0)
            item.detail = str(T::waitingForOstrelPad);
        else if (pads == 1)
            item.detail = str(T::inSyncWithOne), item.done = true;
        else
            item.detail = str(T::inSyncWith) + std::to_string(pads) + str(T::ostrelPads), item.done = true;
        items.push_back(std::move(item));
    }
    return items;
}

// Two devices with 4 and 2 changes give 6. A result of 0 can also mean that there is no plan,
// which mappingsUpToDate tells apart by returning false.
int64_t pendingMappings(const ModelState& state) {
    if (!state.plan) return 0;
    int64_t total = 0;
    for (const auto& device : state.plan->devices) total += device.changes();
    return total;
}

bool mappingsUpToDate(const ModelState& state) { return state.plan && !state.plan->needsWrite(); }

}  // namespace App
