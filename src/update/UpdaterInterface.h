#pragma once

// moc reads headers with C++17 predefinitions and can't parse the standard
// library's <compare> that the release records need; it needs none of them.
#ifndef Q_MOC_RUN
#include "update/UpdateRecords.h"
#endif

#include <QObject>

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

// What the update views read of the self-updater and what they may call.
// Updater implements it; view tests implement it with a fake. Everything
// lives on the main thread.
//
// The updater emits changed() after any of its published state changed;
// views then read the getters again.
class UpdaterInterface : public QObject {
    Q_OBJECT

public:
    using Release = UpdateRelease;
    using PadSet = std::set<std::int64_t>;

    // The state of the update run. Two phases are equal when their kinds and
    // payloads are equal.
    struct Phase {
        enum class Kind {
            idle,         // no update run
            downloading,  // the disk image is being fetched; fraction 0…1, none while the size is unknown
            preparing,    // the download is being verified and the new version staged
            waiting,      // ready; the restart waits until the condition `text` names has passed
            confirm,      // ready; the restart waits for the user because Pads are connected
            failed,       // the last run failed; `text` is its sentence
        };

        Kind kind = Kind::idle;
        std::optional<double> fraction;  // downloading only
        std::string text;                // waiting: the blocker phrase; failed: the sentence

        static Phase idle() { return {}; }
        static Phase downloading(std::optional<double> fraction) { return {Kind::downloading, fraction, {}}; }
        static Phase preparing() { return {Kind::preparing, std::nullopt, {}}; }
        static Phase waiting(std::string phrase) { return {Kind::waiting, std::nullopt, std::move(phrase)}; }
        static Phase confirm() { return {Kind::confirm, std::nullopt, {}}; }
        static Phase failed(std::string sentence) { return {Kind::failed, std::nullopt, std::move(sentence)}; }

        // An update run is under way.
        bool isWorking() const { return kind != Kind::idle && kind != Kind::failed; }

        friend bool operator==(const Phase&, const Phase&) = default;
    };

    // The sentence a manual check ended with.
    struct CheckResult {
        std::string text;
        bool isError = false;
        friend bool operator==(const CheckResult&, const CheckResult&) = default;
    };

    using QObject::QObject;
    ~UpdaterInterface() override;

    // ---- Published state ----------------------------------------------------

    // The release on offer.
    virtual const std::optional<Release>& available() const = 0;
    // Why the offered release can't be installed in place (the views then
    // offer its download instead); none when nothing blocks.
    virtual const std::optional<std::string>& installBlocker() const = 0;
    virtual const Phase& phase() const = 0;
    // A check of the feed runs.
    virtual bool checking() const = 0;
    // When the last successful check ended.
    virtual std::optional<std::chrono::system_clock::time_point> lastChecked() const = 0;
    virtual const std::optional<CheckResult>& checkResult() const = 0;
    virtual bool automaticCheck() const = 0;
    // Stored at once in the preferences.
    virtual void setAutomaticCheck(bool on) = 0;
    // The version this run was updated from; the views clear it.
    virtual const std::optional<std::string>& updatedFrom() const = 0;
    virtual void dismissUpdatedFrom() = 0;
    // The version whose update was rolled back; the views clear it.
    virtual const std::optional<std::string>& failedUpdate() const = 0;
    virtual void dismissFailedUpdate() = 0;
    // The running version as its Info.plist writes it ("0" when it has none).
    virtual const std::string& currentText() const = 0;

    // True while an update run is under way.
    bool isWorking() const { return phase().isWorking(); }

    // ---- Operations ---------------------------------------------------------

    // Checks the feed once, in the background; the outcome arrives through
    // checking(), available(), checkResult() and lastChecked(). Does nothing
    // while a check or an update run is under way.
    virtual void check(bool manual) = 0;
    // Stops offering the release on offer.
    virtual void skip() = 0;
    // Starts an update run of the release on offer; `confirmed` are the Pads
    // whose restart the user has accepted. When this copy can't update
    // itself, opens the disk image's address instead.
    virtual void update(const PadSet& confirmed) = 0;
    // Opens the offered release's disk image address with the desktop's handler.
    virtual void download() = 0;
    // Asks the running update to stop; it ends as cancelled.
    virtual void cancel() = 0;
    // Leaves a failed phase for idle.
    virtual void dismissFailure() = 0;
    // Accepts the restart for every Pad connected now.
    virtual void confirmRestart() = 0;

signals:
    void changed();
};
