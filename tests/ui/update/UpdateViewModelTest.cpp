/*
 * Checks the functions that turn the updater's state into the texts, buttons and notices the views
 * show. They are called directly, with no widgets or event loop: a test fills in a State, or
 * passes a release and a phase, and compares the value it gets back. Much of what is checked is
 * which part gives way to which: a blocker decides the main button before the phase does, a
 * working phase takes the place of the buttons, and an offer takes over the failure and the
 * sentence about a found release.
 */
#include "ui/update/UpdateViewModel.h"

#include <gtest/gtest.h>

using namespace UpdateViewModel;

namespace {

// Notes and signature can each be left out, since the offer's notes area depends on the one and
// the note under a blocked update on the other. The parsed version is dereferenced unchecked, so
// its text must be a valid version.
UpdateRelease release(bool withNotes = true, bool withSignature = true) {
    UpdateRelease r{*ReleaseVersion::parse("2.1"),
                    std::string(64, 'a'),
                    1000,
                    std::nullopt,
                    "https://x/u.tar",
                    std::nullopt,
                    std::nullopt,
                    std::nullopt};
    if (withNotes) r.notes = "- faster";
    if (withSignature) r.signature = "c2ln";
    return r;
}

// The running version, 2.0, is older than the 2.1 that release() offers, and the banner's expected
// sentences name it.
State base() {
    State state;
    state.currentText = "2.0";
    return state;
}

TEST(UpdateBannerModel, PartsForEachCombination) {
    const Notice updated{"checkmark.circle.fill", Tone::green, "Updated to Ostrel Bridge 2.0 (from 1.9).",
                         Notice::Dismiss::updatedFrom};
    const Notice rolledBack{"exclamationmark.circle.fill", Tone::orange,
                            "Ostrel Bridge 2.1 didn’t start, so 2.0 is back. It won’t be offered again by itself.",
                            Notice::Dismiss::failedUpdate};
    const Notice failure{"exclamationmark.circle.fill", Tone::orange, "The update failed: The disk is full.",
                         Notice::Dismiss::failure};
    // The flags say which parts of the state are set; the expected banner holds its notices in
    // order, then whether it shows the offer.
    struct Case {
        bool updatedFrom, failedUpdate, available, failed;
        Banner expected;
    };
    const Case cases[] = {
        {false, false, false, false, {{}, false}},
        {true, false, false, false, {{updated}, false}},
        {false, true, false, false, {{rolledBack}, false}},
        {true, true, false, false, {{updated, rolledBack}, false}},
        {false, false, true, false, {{}, true}},
        // The offer shows a failure itself, so the banner's notice stands back.
        {false, false, true, true, {{}, true}},
        {false, false, false, true, {{failure}, false}},
        {true, true, false, true, {{updated, rolledBack, failure}, false}},
        {true, true, true, true, {{updated, rolledBack}, true}},
    };
    for (const auto& c : cases) {
        // A fresh state for each case, so no field set for one case carries over into the next.
        State state = base();
        if (c.updatedFrom) state.updatedFrom = "1.9";
        if (c.failedUpdate) state.failedUpdate = "2.1";
        if (c.available) state.available = release();
        if (c.failed) state.phase = Phase::failed("The disk is full.");
        EXPECT_EQ(banner(state), c.expected) << c.updatedFrom << c.failedUpdate << c.available << c.failed;
    }
}

TEST(UpdateOfferModel, RowsPerPhase) {
    using Kind = PhaseRows::Kind;
    // Release and blocker are held fixed, so differences between the rows come from the phase
    // alone.
    const auto rows = [](const Phase& phase) { return phaseRows(release(), phase, std::nullopt); };

    const auto bar = rows(Phase::downloading(0.25));
    EXPECT_EQ(bar.kind, Kind::downloading);
    EXPECT_EQ(bar.progress, 0.25);
    EXPECT_FALSE(bar.spinner);
    EXPECT_EQ(bar.caption, "Downloading…");
    EXPECT_TRUE(bar.cancel);

    // With no known size there is no fraction to draw, so a spinner takes the place of the bar.
    const auto unknownSize = rows(Phase::downloading(std::nullopt));
    EXPECT_TRUE(unknownSize.spinner);
    EXPECT_FALSE(unknownSize.progress);

    // Preparing is the one working phase without Cancel.
    const auto preparing = rows(Phase::preparing());
    EXPECT_TRUE(preparing.spinner);
    EXPECT_EQ(preparing.caption, "Checking the update…");
    EXPECT_FALSE(preparing.cancel);

    // The phase's text is set into the middle of a sentence, after "restarts once" and before the
    // full stop, so it has to be a clause without a capital or a stop of its own.
    const auto waiting = rows(Phase::waiting("the install has finished"));
    EXPECT_EQ(waiting.caption, "Ready. Ostrel Bridge restarts once the install has finished.");
    EXPECT_TRUE(waiting.cancel);
    EXPECT_FALSE(waiting.restartNow);

    const auto confirm = rows(Phase::confirm());
    EXPECT_EQ(confirm.caption,
              "Ready. Ostrel Pad has connected: it keeps its saved names and its MIDI, and the names come back a few "
              "seconds after the restart.");
    EXPECT_TRUE(confirm.restartNow);
    EXPECT_TRUE(confirm.cancel);

    // Only idle and failed offer the choice; a working phase shows no main button.
    for (const auto& phase : {Phase::downloading(0.5), Phase::preparing(), Phase::waiting("x"), Phase::confirm()})
        EXPECT_TRUE(rows(phase).mainButton.empty());
    // The reason follows a fixed opening, so it has to be a whole sentence with its own full stop.
    const auto failed = rows(Phase::failed("The download was cut off."));
    EXPECT_EQ(failed.kind, Kind::choice);
    EXPECT_EQ(failed.failure, "The update failed: The download was cut off.");
    EXPECT_FALSE(rows(Phase::idle()).failure);
}

TEST(UpdateOfferModel, MainButtonAndNoteByBlockerPhaseAndSignature) {
    const std::string blocker = "This copy can’t replace itself.";
    struct Case {
        std::optional<std::string> blocker;
        Phase phase;
        bool signedRelease;
        const char* button;
        std::string note;
    };
    const std::string restarts = "Ostrel Bridge restarts to update; SoundSwitch isn’t touched.";
    // A blocker gives "Download" even after a failure, where "Try Again" would stand otherwise.
    // The sentence about the disk image is added only for a signed release; an unsigned one shows
    // the blocker's text alone. Without a blocker the signature changes nothing.
    const Case cases[] = {
        {blocker, Phase::idle(), true, "Download", blocker + " Download opens the new version’s disk image."},
        {blocker, Phase::failed("x"), true, "Download", blocker + " Download opens the new version’s disk image."},
        {"This version can only be downloaded.", Phase::idle(), false, "Download",
         "This version can only be downloaded."},
        {std::nullopt, Phase::failed("x"), true, "Try Again", restarts},
        {std::nullopt, Phase::idle(), true, "Update", restarts},
        {std::nullopt, Phase::idle(), false, "Update", restarts},
    };
    for (const auto& c : cases) {
        const auto rows = phaseRows(release(true, c.signedRelease), c.phase, c.blocker);
        EXPECT_EQ(rows.mainButton, c.button) << c.note;
        EXPECT_EQ(rows.note, c.note);
    }
}

TEST(UpdateOfferModel, NotesButtonSkipAndNotesArea) {
    State state = base();
    // The last two arguments are whether the offer is compact and whether its notes are opened.
    // Compact keeps the notes behind a button and has no Skip.
    const auto compactHidden = offer(release(), state, true, false);
    EXPECT_EQ(compactHidden.title, "Ostrel Bridge 2.1 is available");
    EXPECT_EQ(compactHidden.notesButton, "What’s New");
    EXPECT_FALSE(compactHidden.notesHeight);
    EXPECT_FALSE(compactHidden.skipButton);

    const auto compactShown = offer(release(), state, true, true);
    EXPECT_EQ(compactShown.notesButton, "Hide What’s New");
    EXPECT_EQ(compactShown.notesHeight, 160);

    // Asking for notes that the release lacks opens nothing: both the button and the area are
    // gone.
    const auto compactNoNotes = offer(release(false), state, true, true);
    EXPECT_FALSE(compactNoNotes.notesButton);
    EXPECT_FALSE(compactNoNotes.notesHeight);

    // The full offer shows its notes at height 200 although the last argument is false; only the
    // compact one heeds it.
    const auto full = offer(release(), state, false, false);
    EXPECT_FALSE(full.notesButton);
    EXPECT_TRUE(full.skipButton);
    EXPECT_EQ(full.notesHeight, 200);
    EXPECT_FALSE(offer(release(false), state, false, false).notesHeight);

    // While a run works the button row gives way to the phase's rows; the
    // notes stay where they are.
    state.phase = Phase::preparing();
    EXPECT_FALSE(offer(release(), state, false, false).skipButton);
    EXPECT_EQ(offer(release(), state, false, false).notesHeight, 200);
    EXPECT_FALSE(offer(release(), state, true, true).notesButton);
}

TEST(UpdateOfferModel, AsksOnlyWhenARestartFollowsWithPadsConnected) {
    EXPECT_TRUE(asksBeforeUpdate(std::nullopt, true));
    EXPECT_FALSE(asksBeforeUpdate(std::nullopt, false));
    // A blocked update leads to a download, not a restart, so connected pads are no reason to ask.
    EXPECT_FALSE(asksBeforeUpdate(std::string("blocked"), true));
}

TEST(UpdateSectionModel, CheckButtonLastCheckedResultAndOffer) {
    // Locale and time zone are fixed, so the expected date doesn't depend on the machine that runs
    // the test.
    const DateTexts::Context dates{{}, "en_US", "UTC"};
    State state = base();
    auto s = section(state, dates);
    EXPECT_EQ(s.lastChecked, "Never");
    EXPECT_EQ(s.checkButton, "Check Now");
    EXPECT_TRUE(s.checkEnabled);
    EXPECT_FALSE(s.result);
    EXPECT_FALSE(s.offer);
    EXPECT_FALSE(s.failure);

    // The seconds count from 1970 in UTC: 20,798 whole days reach December 11, 2026, and the
    // 52,800 left over are 14:40. The space before PM is a narrow no-break one, written as an
    // escape because it looks like an ordinary space.
    state.lastChecked = std::chrono::system_clock::time_point(std::chrono::seconds(1'797'000'000));
    EXPECT_EQ(section(state, dates).lastChecked, "Dec 11, 2026, 2:40\u202fPM");

    state.checking = true;
    EXPECT_EQ(section(state, dates).checkButton, "Checking…");
    EXPECT_FALSE(section(state, dates).checkEnabled);
    // Cleared so that in the loop below the phase alone can disable the button. Its label then
    // stays "Check Now": only a running check changes it.
    state.checking = false;
    for (const auto& phase :
         {Phase::downloading(std::nullopt), Phase::preparing(), Phase::waiting("x"), Phase::confirm()}) {
        state.phase = phase;
        EXPECT_FALSE(section(state, dates).checkEnabled);
        EXPECT_EQ(section(state, dates).checkButton, "Check Now");
    }
    // A failed run is over, so checking is possible again; with no release available the section
    // shows the failure itself.
    state.phase = Phase::failed("Gone.");
    EXPECT_TRUE(section(state, dates).checkEnabled);
    EXPECT_EQ(section(state, dates).failure, "The update failed: Gone.");

    // A found release's sentence gives way to its offer; an error stays.
    const CheckResult found{"Ostrel Bridge 2.1 is available.", false};
    const CheckResult error{"The release feed can’t be read.", true};
    // The found sentence is shown at first because no release is available yet; setting one below
    // replaces it with the offer.
    state.checkResult = found;
    EXPECT_EQ(section(state, dates).result, found);
    state.available = release();
    s = section(state, dates);
    EXPECT_FALSE(s.result);
    EXPECT_TRUE(s.offer);
    // The phase is still failed here: the section drops its own failure line because the offer now
    // carries it.
    EXPECT_FALSE(s.failure);
    state.checkResult = error;
    EXPECT_EQ(section(state, dates).result, error);
}

}  // namespace
