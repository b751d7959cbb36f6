/*
 * Settles the feed address and the automatic-check setting from the preferences at construction,
 * then runs two timers once start is called.
 */
#include "app/Updater.h"

#include "update/Feed.h"

using namespace std::chrono_literals;

namespace {

// The host must match one of these two spellings exactly.
bool onThisMachine(const Origin& origin) { return origin.host == "localhost" || origin.host == "127.0.0.1"; }

}  // namespace

std::string Updater::defaultFeed() { return UpdaterConstants::defaultFeed(); }

// services_.preferences is dereferenced at once, so it must not be null.
Updater::Updater(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    const auto& preferences = *services_.preferences;
    automaticCheck_ = preferences.boolean("bridge.updates.automaticCheck").value_or(true);
    feedURL_ = defaultFeed();
    // A stored address counts only when update traffic may go there.
    if (const auto stored = preferences.text("bridge.updates.feed"); stored && Origin::of(*stored)) feedURL_ = *stored;
}

Updater::~Updater() = default;

bool Updater::testing() const {
    // The built-in feed is never a test feed, whatever its host.
    if (feedURL_ == defaultFeed()) return false;
    const auto origin = Origin::of(feedURL_);
    return origin && onThisMachine(*origin);
}

void Updater::start() {
    if (feedURL_ != defaultFeed()) {
        log("Updates are read from " + feedURL_ + " (bridge.updates.feed)" +
            (testing() ? ", and the test key is accepted" : "") + ".");
    }
    // The members keep both timers alive after start returns. Their callbacks capture this object.
    firstCheck_ = services_.timers();
    firstCheck_->start(60s, false, [this] { automaticCheckIfDue(); });
    hourly_ = services_.timers();
    hourly_->start(1h, true, [this] { automaticCheckIfDue(); });
}

// The feed check is not built yet: a due check finds nothing to do.
void Updater::automaticCheckIfDue() {}
