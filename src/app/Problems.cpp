/*
 * Derives the problem cards from one model state and words route names for cards and other
 * sentences. problems() builds the route rows once and hands them to one helper per topic, each of
 * which returns nothing when its topic is fine. Whether the ignored and mappings cards block
 * depends on two answers from the route code: which routes the connected apps name, and whether
 * one of the candidates is ready. needsAttention then reduces the cards to a yes or no.
 */
#include "app/Problems.h"

#include <algorithm>

#include "app/AppTexts.h"
#include "app/PeriodicCheck.h"
#include "platform/Text.h"

namespace App {

namespace T = AppTexts;
using Kind = RouteRow::Kind;
using Live = RouteRow::Live;
using Install = RouteRow::Install;
using Severity = Problem::Severity;
using Action = Problem::Action;

namespace {

std::string str(std::string_view text) { return std::string(text); }

// False when no app has named a route, so callers test for an absent inUse first and then treat
// any route as possibly in use.
bool inUseHasId(const std::optional<RouteRows>& inUse, const RouteRow& row) {
    return inUse && std::any_of(inUse->begin(), inUse->end(), [&](const RouteRow& r) { return r.id() == row.id(); });
}

std::optional<Problem> projectProblem(const ModelState& state) {
    if (!state.project) {
        if (state.soundSwitchInstalled)
            return Problem{Problem::Kind::noProject(), Severity::blocking, str(T::noProjectInstalled),
                           Action::openSoundSwitch};
        return Problem{Problem::Kind::noProject(), Severity::blocking, str(T::noProjectNotInstalled), std::nullopt};
    }
    // Needs a current error besides the flag, so the card goes as soon as the errors clear, even
    // if the flag is still set.
    const bool unreadable = state.projectUnreadable && (state.server.readError || state.planError);
    if (!unreadable) return std::nullopt;
    // With both errors present the plan's text wins here, whereas the log line of projectCheck
    // prefers the server's read error.
    return Problem{Problem::Kind::unreadableProject(), Severity::advice,
                   str(state.planError ? T::unreadablePlan : T::unreadableProject), Action::details};
}

// Gives at most one card, for the first cause that applies: a server not started hides a denial,
// and a denial hides other errors.
std::optional<Problem> localNetworkProblem(const ModelState& state) {
    auto card = [](std::string_view message, Action action) {
        return Problem{Problem::Kind::localNetwork(), Severity::advice, str(message), action};
    };
    if (!state.serverStarted)
        return card(T::localNetworkNotStarted,
                    state.setupWindowOpen ? Action::continueSetup : Action::turnOnLocalNetwork);
    if (state.server.localNetworkDenied) return card(T::localNetworkDenied, Action::openLocalNetworkSettings);
    if (state.server.error) return card(T::localNetworkError, Action::details);
    return std::nullopt;
}

std::vector<Problem> ignoredProblems(const ModelState& state, const RouteRows& rows) {
    RouteRows taken;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(taken),
                 [](const RouteRow& r) { return r.ignoredName && r.live == Live::online; });
    if (taken.empty()) return {};
    const auto inUse = routesInUse(state, rows);
    // A ready route elsewhere among the candidates turns these cards into advice, since
    // SoundSwitch can still be reached.
    const bool active = activeRoute(rows, inUse, state.plan.has_value()).has_value();
    std::vector<Problem> cards;
    for (const auto& row : taken) {
        // Without a named route, every ignored online row may be the one in use and blocks. If
        // apps named routes but none matched a row, inUse is an empty list and the cards stay
        // advice.
        const bool blocking = !active && (!inUse || inUseHasId(inUse, row));
        cards.push_back(Problem{
            Problem::Kind::ignored(row.id()), blocking ? Severity::blocking : Severity::advice,
            str(T::ignoredStart) + cardNames({row}) + str(T::ignoredMiddle) + *row.ignoredName + str(T::ignoredEnd),
            state.soundSwitchInstalled ? std::optional(Action::openSoundSwitch) : std::nullopt});
    }
    return cards;
}

std::optional<Problem> mappingsProblem(const ModelState& state, const RouteRows& rows) {
    if (!state.plan) return std::nullopt;
    RouteRows missing, outdated;
    for (const auto& row : rows) {
        // A ticked row is missing when the plan says so, even offline. An unticked one counts just
        // when it is online and the project lacks it, so absent devices nobody ticked raise no
        // card.
        if (row.enabled ? row.install == Install::missing : (row.live == Live::online && !row.inProject))
            missing.push_back(row);
        if (row.enabled && row.install == Install::outOfDate) outdated.push_back(row);
    }
    // needsWrite() keeps the card alive when the file needs writing though no row is missing or
    // out of date; that case gets the fileOutdated text below.
    if (missing.empty() && outdated.empty() && !state.plan->needsWrite()) return std::nullopt;
    const auto inUse = routesInUse(state, rows);

    std::string message;
    // One card covers all three cases, and missing rows take the message over outdated ones.
    if (!missing.empty()) {
        message = str(T::missingStart) + cardNames(missing) + str(T::missingEnd);
        const bool cableOnline = std::any_of(missing.begin(), missing.end(), [](const RouteRow& r) {
            return r.kind == Kind::usb && r.live == Live::online;
        });
        // The cable sentence is left out when the apps have named routes and none of them is USB.
        const bool usbInUse =
            !inUse || std::any_of(inUse->begin(), inUse->end(), [](const RouteRow& r) { return r.kind == Kind::usb; });
        if (cableOnline && usbInUse) message += T::cableSentence;
    } else if (!outdated.empty()) {
        message = str(T::outdatedStart) + cardNames(outdated) + str(T::outdatedEnd);
    } else {
        message = str(T::fileOutdated);
    }

    // Outdated rows cannot block, because isReady accepts them. An ignored row is passed over
    // here, as its own card already carries the severity.
    bool blocking = false;
    // The plan is known to exist at this point, hence the fixed true.
    if (!activeRoute(rows, inUse, true))
        blocking = std::any_of(missing.begin(), missing.end(), [&](const RouteRow& r) {
            return !r.ignoredName && r.live == Live::online && (!inUse || inUseHasId(inUse, r));
        });
    return Problem{Problem::Kind::mappings(), blocking ? Severity::blocking : Severity::advice, std::move(message),
                   Action::install};
}

}  // namespace

// The order of the pushes is the order of the cards, so a new kind of problem belongs at the place
// that matches its rank.
std::vector<Problem> problems(const ModelState& state) {
    const RouteRows rows = routeRows(state);
    std::vector<Problem> cards;
    if (auto card = projectProblem(state)) cards.push_back(std::move(*card));
    if (auto card = localNetworkProblem(state)) cards.push_back(std::move(*card));
    for (auto& card : ignoredProblems(state, rows)) cards.push_back(std::move(card));
    if (auto card = mappingsProblem(state, rows)) cards.push_back(std::move(*card));

    // Being online is enough here, ready or not: one online row of any kind turns the cards for
    // iPads that aren't enabled into advice.
    const bool anyOnline =
        std::any_of(rows.begin(), rows.end(), [](const RouteRow& r) { return r.live == Live::online; });
    for (const auto& name : state.usbIPadsNotEnabled)
        cards.push_back(Problem{Problem::Kind::usbNotEnabled(name), anyOnline ? Severity::advice : Severity::blocking,
                                str(T::usbNotEnabledStart) + name + ".", Action::openAudioMIDISetup});

    RouteRows closed;
    // admitsAnyone is optional, and an absent value does not equal false, so a session with
    // unknown policy gets no card.
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(closed),
                 [](const RouteRow& r) { return r.kind == Kind::wifi && r.enabled && r.admitsAnyone == false; });
    for (const auto& row : closed)
        cards.push_back(
            Problem{Problem::Kind::sessionClosed(row.device), Severity::advice,
                    closed.size() == 1 ? str(T::oneSessionClosed) : row.device + str(T::sessionClosedAfterName),
                    Action::openAudioMIDISetup});

    if (state.soundSwitchNeedsRestart)
        cards.push_back(
            Problem{Problem::Kind::macSlept(), Severity::blocking, str(T::macSlept), Action::restartSoundSwitch});
    return cards;
}

bool needsAttention(const std::vector<Problem>& cards) {
    return std::any_of(cards.begin(), cards.end(), [](const Problem& p) { return p.severity == Severity::blocking; });
}

bool needsAttention(const ModelState& state) { return needsAttention(problems(state)); }

std::string cardNames(const RouteRows& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) {
        switch (row.kind) {
        case Kind::mac: names.push_back(str(T::thisMac)); break;
        case Kind::usb: names.push_back(row.device + str(T::usbSuffix)); break;
        case Kind::wifi:
        case Kind::other: names.push_back(row.device); break;
        }
    }
    return englishList(names);
}

std::string connectionNames(const ModelState& state, const std::vector<std::string>& names) {
    return connectionNames(routeRows(state), names);
}

// Works in three steps: match names to rows, sort by route rank, then choose labels. A name with
// no row is kept and printed in quotes.
std::string connectionNames(const RouteRows& rows, const std::vector<std::string>& names) {
    struct Entry {
        std::string name;
        std::optional<Kind> kind;
    };
    std::vector<Entry> entries;
    for (const auto& name : names) {
        // Tested once per name, before its rows are added, so one name that fits a USB row and a
        // session row still yields both entries.
        if (std::any_of(entries.begin(), entries.end(),
                        [&](const Entry& e) { return Platform::Text::equalIgnoringCase(e.name, name); }))
            continue;
        bool matched = false;
        for (const auto& row : rows) {
            if (!Platform::Text::equalIgnoringCase(row.device, name)) continue;
            entries.push_back({name, row.kind});
            matched = true;
        }
        if (!matched) entries.push_back({name, std::nullopt});
    }
    auto rank = [](const Entry& e) { return e.kind ? RouteRow::rank(*e.kind) : 4; };
    // The stable sort keeps names of equal rank in the order the caller gave them.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return rank(a) < rank(b); });

    std::vector<std::string> labels;
    for (const auto& entry : entries) {
        // The name is added just where the kind alone is ambiguous: one USB entry reads as the
        // bare USB name, while two, "iPad" and "Stage iPad", each get their quoted name.
        const auto sameKind =
            std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.kind == entry.kind; });
        const std::string quoted = "“" + entry.name + "”";
        if (entry.kind == Kind::mac)
            labels.push_back(str(T::thisMac));
        else if (entry.kind == Kind::usb)
            labels.push_back(sameKind < 2 ? str(T::usbName) : str(T::usbName) + " " + quoted);
        else if (entry.kind == Kind::wifi)
            labels.push_back(sameKind < 2 ? str(T::wifiName) : str(T::wifiName) + " " + quoted);
        else
            labels.push_back(quoted);
    }
    return englishList(labels);
}

}  // namespace App
