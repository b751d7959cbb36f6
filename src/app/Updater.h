#pragma once

#include "platform/Preferences.h"
#include "platform/Timer.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

// The self-updater as far as the application's model drives it: three hooks
// into the model and a start that announces a non-standard release feed and
// schedules the checks. The checks themselves, the download and the update
// run are not part of this object yet; its schedule fires into nothing.
// Lives on the main thread.
class Updater : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::shared_ptr<Platform::Preferences> preferences;
        std::function<std::unique_ptr<Platform::Timer>()> timers;
    };

    // The built-in release feed.
    static std::string defaultFeed();

    // Reads the "bridge.updates." preferences; calls no hook.
    explicit Updater(Services services, QObject* parent = nullptr);
    ~Updater() override;

    // Writes one line to the application's log.
    std::function<void(const std::string& line)> log = [](const std::string&) {};
    // What a restart of the application must wait for, as a phrase.
    std::function<std::optional<std::string>()> restartBlocker = [] { return std::nullopt; };
    // The numbers of the Pads connected to the bridge server.
    std::function<std::set<std::int64_t>()> connectedPads = [] { return std::set<std::int64_t>{}; };

    // Called once, after the hooks are set: names a feed other than the
    // built-in one in the log, then schedules the first check 60 s later and
    // a check every hour.
    void start();

    const std::string& feedURL() const { return feedURL_; }
    bool automaticCheck() const { return automaticCheck_; }
    // The feed is a test server on this machine, whose test key counts.
    bool testing() const;

private:
    void automaticCheckIfDue();

    Services services_;
    std::string feedURL_;
    bool automaticCheck_ = true;
    std::unique_ptr<Platform::Timer> firstCheck_;
    std::unique_ptr<Platform::Timer> hourly_;
};
