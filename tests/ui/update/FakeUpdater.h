/*
 * Stands in for the updater behind a view: its getters hand back public fields, so a test sets the
 * state it needs, calls publish() and looks at what the view then shows. Operations leave a text
 * in `calls` in the order they came, for the test to compare. Those that also change a field emit
 * changed() themselves; after the others, state and signal are the test's to give. The function
 * below the class supplies a release to put in `availableValue`.
 */
#pragma once

#include "update/UpdaterInterface.h"

#include <string>
#include <vector>

// An updater whose state the test sets field by field; its operations only
// write down that they were called (dismissals also clear their value, as
// the views expect to see).
class FakeUpdater final : public UpdaterInterface {
public:
    std::optional<Release> availableValue;
    std::optional<std::string> blockerValue;
    Phase phaseValue;
    bool checkingValue = false;
    std::optional<std::chrono::system_clock::time_point> lastCheckedValue;
    std::optional<CheckResult> checkResultValue;
    bool automaticValue = true;
    std::optional<std::string> updatedFromValue;
    std::optional<std::string> failedUpdateValue;
    std::string currentValue = "2.0";

    // "update:1,2", "cancel", "check:manual", "automaticCheck:off", …
    std::vector<std::string> calls;

    // Getters that return a reference give the field itself, not a copy: a caller that keeps the
    // reference sees a test's new value even before changed() goes out.
    const std::optional<Release>& available() const override { return availableValue; }
    const std::optional<std::string>& installBlocker() const override { return blockerValue; }
    const Phase& phase() const override { return phaseValue; }
    bool checking() const override { return checkingValue; }
    std::optional<std::chrono::system_clock::time_point> lastChecked() const override { return lastCheckedValue; }
    const std::optional<CheckResult>& checkResult() const override { return checkResultValue; }
    bool automaticCheck() const override { return automaticValue; }
    void setAutomaticCheck(bool on) override {
        // The call is recorded and the value stored before changed() goes out, so a directly
        // connected slot that reads automaticCheck() gets the new setting.
        calls.push_back(std::string("automaticCheck:") + (on ? "on" : "off"));
        automaticValue = on;
        emit changed();
    }
    const std::optional<std::string>& updatedFrom() const override { return updatedFromValue; }
    void dismissUpdatedFrom() override {
        calls.push_back("dismissUpdatedFrom");
        updatedFromValue.reset();
        emit changed();
    }
    const std::optional<std::string>& failedUpdate() const override { return failedUpdateValue; }
    void dismissFailedUpdate() override {
        calls.push_back("dismissFailedUpdate");
        failedUpdateValue.reset();
        emit changed();
    }
    const std::string& currentText() const override { return currentValue; }

    void check(bool manual) override { calls.push_back(manual ? "check:manual" : "check:automatic"); }
    void skip() override { calls.push_back("skip"); }
    void update(const PadSet& confirmed) override {
        std::string call = "update:";
        // The text ends in ':' only before the first pad, so that one gets no comma: pads 1 and 2
        // give "update:1", then "update:1,2". An empty set leaves "update:".
        for (const auto pad : confirmed) call += (call.back() == ':' ? "" : ",") + std::to_string(pad);
        calls.push_back(call);
    }
    void download() override { calls.push_back("download"); }
    void cancel() override { calls.push_back("cancel"); }
    void dismissFailure() override {
        calls.push_back("dismissFailure");
        // A phase is not optional like the other dismissed values, so dismissing goes back to idle
        // instead of emptying the field.
        phaseValue = Phase::idle();
        emit changed();
    }
    void confirmRestart() override { calls.push_back("confirmRestart"); }

    // Applies a change the test made to the fields.
    void publish() { emit changed(); }
};

inline UpdateRelease offeredRelease(bool withNotes = true) {
    UpdateRelease release{*ReleaseVersion::parse("2.1"), std::string(64, 'a'), 1000,         std::string("c2ln"),
                          "https://example.com/u.tar",   std::nullopt,         std::nullopt, std::nullopt};
    // One heading, one item with emphasis inside it and one plain line, so a view shows each kind
    // of line.
    if (withNotes) release.notes = "## New\n- faster *sync*\nThanks.";
    return release;
}
