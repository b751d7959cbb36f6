#include "ui/update/UpdateViewModel.h"

namespace UpdateViewModel {

namespace {

std::string failureText(const std::string& sentence) { return "The update failed: " + sentence; }

std::string mainButton(const std::optional<std::string>& blocker, const Phase& phase) {
    if (blocker) return "Download";
    return phase.kind == Phase::Kind::failed ? "Try Again" : "Update";
}

std::string note(const std::optional<std::string>& blocker, bool signedRelease) {
    if (!blocker) return "Ostrel Bridge restarts to update; SoundSwitch isn’t touched.";
    // Without a signature the blocker is the release's own sentence, which
    // already says that it can only be downloaded.
    return signedRelease ? *blocker + " Download opens the new version’s disk image." : *blocker;
}

}  // namespace

State stateOf(const UpdaterInterface& updater) {
    return {updater.updatedFrom(), updater.failedUpdate(),   updater.currentText(), updater.available(),
            updater.phase(),       updater.installBlocker(), updater.checking(),    updater.lastChecked(),
            updater.checkResult(), updater.automaticCheck()};
}

Banner banner(const State& state) {
    Banner out;
    if (state.updatedFrom) {
        out.notices.push_back({"checkmark.circle.fill", Tone::green,
                               "Updated to Ostrel Bridge " + state.currentText + " (from " + *state.updatedFrom + ").",
                               Notice::Dismiss::updatedFrom});
    }
    if (state.failedUpdate) {
        out.notices.push_back({"exclamationmark.circle.fill", Tone::orange,
                               "Ostrel Bridge " + *state.failedUpdate + " didn’t start, so " + state.currentText +
                                   " is back. It won’t be offered again by itself.",
                               Notice::Dismiss::failedUpdate});
    }
    if (state.available) {
        out.offer = true;
    } else if (state.phase.kind == Phase::Kind::failed) {
        out.notices.push_back(
            {"exclamationmark.circle.fill", Tone::orange, failureText(state.phase.text), Notice::Dismiss::failure});
    }
    return out;
}

PhaseRows phaseRows(const UpdateRelease& release, const Phase& phase, const std::optional<std::string>& blocker) {
    using Kind = PhaseRows::Kind;
    PhaseRows rows;
    switch (phase.kind) {
    case Phase::Kind::downloading:
        rows.kind = Kind::downloading;
        rows.progress = phase.fraction;
        rows.spinner = !phase.fraction;
        rows.caption = "Downloading…";
        rows.cancel = true;
        return rows;
    case Phase::Kind::preparing:
        rows.kind = Kind::preparing;
        rows.spinner = true;
        rows.caption = "Checking the update…";
        return rows;
    case Phase::Kind::waiting:
        rows.kind = Kind::waiting;
        rows.caption = "Ready. Ostrel Bridge restarts once " + phase.text + ".";
        rows.cancel = true;
        return rows;
    case Phase::Kind::confirm:
        rows.kind = Kind::confirm;
        rows.caption =
            "Ready. Ostrel Pad has connected: it keeps its saved names and its MIDI, and the names come back a few "
            "seconds after the restart.";
        rows.restartNow = true;
        rows.cancel = true;
        return rows;
    case Phase::Kind::failed: rows.failure = failureText(phase.text); break;
    case Phase::Kind::idle: break;
    }
    rows.kind = Kind::choice;
    rows.mainButton = mainButton(blocker, phase);
    rows.note = note(blocker, release.signature.has_value());
    return rows;
}

Offer offer(const UpdateRelease& release, const State& state, bool compact, bool showNotes) {
    Offer out;
    out.release = "Ostrel Bridge " + release.version.description();
    out.title = out.release + " is available";
    out.rows = phaseRows(release, state.phase, state.installBlocker);
    const bool hasNotes = release.notes.has_value() && !release.notes->empty();
    const bool choice = out.rows.kind == PhaseRows::Kind::choice;
    if (compact) {
        if (choice && hasNotes) out.notesButton = showNotes ? "Hide What’s New" : "What’s New";
    } else {
        out.skipButton = choice;
    }
    if (hasNotes && (showNotes || !compact)) out.notesHeight = compact ? 160 : 200;
    return out;
}

bool asksBeforeUpdate(const std::optional<std::string>& blocker, bool padsConnected) {
    return !blocker && padsConnected;
}

Confirmation restartConfirmation() {
    return {"Restart Ostrel Bridge to update?",
            "Ostrel Pad keeps its saved names and its MIDI; the names come back a few seconds after the restart.",
            "Update", "Cancel"};
}

Section section(const State& state, const DateTexts::Context& dates) {
    Section out;
    out.automaticCheck = state.automaticCheck;
    out.lastChecked = state.lastChecked ? DateTexts::abbreviatedDateTime(*state.lastChecked, dates) : "Never";
    out.checkButton = state.checking ? "Checking…" : "Check Now";
    out.checkEnabled = !state.checking && !state.phase.isWorking();
    if (state.checkResult && (!state.available || state.checkResult->isError)) out.result = state.checkResult;
    if (state.available)
        out.offer = true;
    else if (state.phase.kind == Phase::Kind::failed)
        out.failure = failureText(state.phase.text);
    return out;
}

std::optional<std::string> checkOutcome(const State& state) {
    if (state.checking || !state.checkResult) return std::nullopt;
    return state.checkResult->text;
}

}  // namespace UpdateViewModel
