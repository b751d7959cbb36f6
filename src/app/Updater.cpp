#include "app/Updater.h"

#include <QUrl>

using namespace std::chrono_literals;

namespace {

// A feed is taken from an address on https, or on http from this machine only.
std::optional<QUrl> allowedFeed(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (scheme == QLatin1String("https")) return url;
    if (scheme == QLatin1String("http") && (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1")))
        return url;
    return std::nullopt;
}

}  // namespace

const std::string& Updater::defaultFeed() {
    static const std::string feed = "https://updates.invalid/bridge/latest.json";
    return feed;
}

Updater::Updater(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    const auto& preferences = *services_.preferences;
    automaticCheck_ = preferences.boolean("bridge.updates.automaticCheck").value_or(true);
    feedURL_ = defaultFeed();
    if (const auto stored = preferences.text("bridge.updates.feed")) {
        if (const auto url = allowedFeed(*stored)) feedURL_ = url->toString().toStdString();
    }
}

Updater::~Updater() = default;

bool Updater::testing() const {
    if (feedURL_ == defaultFeed()) return false;
    const auto url = allowedFeed(feedURL_);
    if (!url) return false;
    const QString host = url->host().toLower();
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1");
}

void Updater::start() {
    if (feedURL_ != defaultFeed()) {
        log("Updates are read from " + feedURL_ + " (bridge.updates.feed)" +
            (testing() ? ", and the test key is accepted" : "") + ".");
    }
    firstCheck_ = services_.timers();
    firstCheck_->start(60s, false, [this] { automaticCheckIfDue(); });
    hourly_ = services_.timers();
    hourly_->start(1h, true, [this] { automaticCheckIfDue(); });
}

// The feed check is not built yet: a due check finds nothing to do.
void Updater::automaticCheckIfDue() {}
