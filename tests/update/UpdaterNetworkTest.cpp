// The updater's network half against a loopback HTTP server: the feed's size
// limit, the origin rule for redirects, statuses, the image's limit, the
// stall limit, cancellation, and what the requests carry.

#include "update/UpdaterTexts.h"

#include "UpdaterFixture.h"

namespace {

using namespace UpdateTest;
using Response = LoopbackHttpServer::Response;

// A valid feed of exactly `size` bytes: white space after the object.
std::string feedOfSize(const std::string& imageURL, std::size_t size) {
    nlohmann::ordered_json feed = {
        {"version", "2.0"}, {"sha256", std::string(64, 'a')}, {"size", 1000}, {"url", imageURL}};
    std::string body = feed.dump();
    body.resize(size, ' ');
    return body;
}

class UpdaterNetwork : public UpdaterFixture {
protected:
    // The sentence a manual check ends with.
    std::string manualCheck() {
        if (!updater) make();
        updater->check(true);
        EXPECT_TRUE(waitFor([&] { return !updater->checking(); }));
        return updater->checkResult() ? updater->checkResult()->text : "";
    }

    // Downloads the path into a new folder of the cache; the error's text or "".
    // The stall limit is long enough that only a server that stops sending
    // meets it: a loaded machine can leave the loopback server's thread
    // waiting for a processor for a good part of a second.
    std::string download(const std::string& path, std::int64_t limit,
                         std::shared_ptr<UpdaterTransfer::Cancellation> cancellation = nullptr,
                         std::function<void()> whileRunning = {}, std::chrono::milliseconds stall = 10s,
                         std::chrono::milliseconds whole = 900s) {
        QNetworkAccessManager network;
        UpdaterTransfer::Waits waits;
        const Origin origin = *Origin::of(server.url("/"));
        const UpdaterTransfer::Limits limits{stall, whole};
        const Path folder = home.root() / "download";
        fs::remove_all(folder);
        fs::create_directories(folder);
        bool done = false;
        std::string error;
        const auto run = [&]() -> QCoro::Task<> {
            try {
                // Arguments as named values: g++ 12 destroys temporaries in a co_await expression twice.
                const UpdaterTransfer::Request request{server.url(path), origin, "Ostrel Bridge/1.0", limits};
                const Path file = folder / "update.dmg";
                const UpdaterTransfer::Progress progress;
                co_await UpdaterTransfer::download(network, waits, request, file, limit, progress, cancellation);
            } catch (const std::exception& e) {
                error = e.what();
            }
            done = true;
        };
        run();
        if (whileRunning) whileRunning();
        EXPECT_TRUE(waitFor([&] { return done; }));
        return error;
    }
};

TEST_F(UpdaterNetwork, AFeedOfAMillionBytesIsReadAndOneByteMoreIsRefused) {
    server.set("/latest.json", Response{200, {}, feedOfSize(server.url("/image.tar"), 1'000'000)});
    EXPECT_EQ(manualCheck(), "Ostrel Bridge 2.0 is available.");
    server.set("/latest.json", Response{200, {}, feedOfSize(server.url("/image.tar"), 1'000'001)});
    EXPECT_EQ(manualCheck(), "Couldn’t check for updates: The update server sent too much.");
    // Also without an announced length, counted as it streams.
    server.set("/latest.json", Response{200, {}, feedOfSize(server.url("/image.tar"), 1'000'001), {}, -1});
    EXPECT_EQ(manualCheck(), "Couldn’t check for updates: The update server sent too much.");
    EXPECT_EQ(lines.back(), "The update check failed: The update server sent too much.");
}

TEST_F(UpdaterNetwork, RedirectsAreFollowedOnlyWithinTheFeedsOrigin) {
    LoopbackHttpServer elsewhere;
    elsewhere.set("/latest.json", Response{200, {}, feedOfSize(server.url("/image.tar"), 200)});
    server.set("/latest.json", Response{301, {{"Location", elsewhere.url("/latest.json")}}, ""});
    EXPECT_EQ(manualCheck(), "Couldn’t check for updates: The update server answered 301.");
    EXPECT_TRUE(elsewhere.received().empty());

    server.set("/latest.json", Response{302, {{"Location", "/moved.json"}}, ""});
    server.set("/moved.json", Response{200, {}, feedOfSize(server.url("/image.tar"), 200)});
    EXPECT_EQ(manualCheck(), "Ostrel Bridge 2.0 is available.");
}

TEST_F(UpdaterNetwork, StatusesOtherThan200AndUnreadableFeedsEndTheCheck) {
    EXPECT_EQ(manualCheck(), "Couldn’t check for updates: The update server answered 404.");
    server.set("/latest.json", Response{200, {}, "{\"version\": 2}"});
    EXPECT_EQ(manualCheck(), "Couldn’t check for updates: The update server sent something unreadable.");
    EXPECT_FALSE(updater->lastChecked().has_value());
}

TEST_F(UpdaterNetwork, RequestsCarryTheUserAgentAndNoCookies) {
    server.set("/latest.json", Response{200, {{"Set-Cookie", "session=1; Path=/"}}, "{}"});
    manualCheck();
    manualCheck();
    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    for (const auto& request : received) {
        EXPECT_EQ(request.headers.at("user-agent"), "Ostrel Bridge/1.0");
        EXPECT_EQ(request.headers.count("cookie"), 0u);
    }
}

TEST_F(UpdaterNetwork, AnImageIsStoppedWhenItPassesItsLimitWrittenOrAnnounced) {
    // Announced beyond the limit (the release's size).
    server.set("/announced.tar", Response{200, {}, std::string(2000, 'x')});
    EXPECT_EQ(download("/announced.tar", 1000), "The download is larger than the update should be.");
    // No length at all: stopped by what is written.
    server.set("/open.tar", Response{200, {}, std::string(3000, 'x'), {}, -1});
    EXPECT_EQ(download("/open.tar", 1000), "The download is larger than the update should be.");
    server.set("/exact.tar", Response{200, {}, std::string(1000, 'x')});
    EXPECT_EQ(download("/exact.tar", 1000), "");
    EXPECT_EQ(fs::file_size(home.root() / "download" / "update.dmg"), 1000u);
}

TEST_F(UpdaterNetwork, AServerThatStallsEndsByTheStallLimit) {
    server.set("/stall.tar", Response{200, {}, std::string(4000, 'x'), {}, {}, 100});
    EXPECT_EQ(download("/stall.tar", 10'000, nullptr, {}, 300ms), "The request timed out.");
}

// The request's time-out counts time without progress, 60 s, and the whole
// transfer has a bound of its own, 900 s; both are shortened here. A server
// that sends a piece every 200 ms outlasts the time-out but not the bound.
TEST_F(UpdaterNetwork, TheTimeOutCountsTimeWithoutProgressAndTheWholeTransferIsBounded) {
    const UpdaterTransfer::Limits product;
    EXPECT_EQ(product.stall, 60s);
    EXPECT_EQ(product.whole, 900s);

    Response trickle{200, {}, std::string(10, 'x')};
    trickle.trickleBytes = 1;
    trickle.trickleMilliseconds = 200;
    server.set("/trickle.tar", trickle);
    EXPECT_EQ(download("/trickle.tar", 10'000, nullptr, {}, 1500ms), "");
    EXPECT_EQ(download("/trickle.tar", 10'000, nullptr, {}, 10s, 1s), "The request timed out.");
}

TEST_F(UpdaterNetwork, ACancelledDownloadIsToldApartFromAFailure) {
    server.set("/stall.tar", Response{200, {}, std::string(4000, 'x'), {}, {}, 100});
    auto cancellation = std::make_shared<UpdaterTransfer::Cancellation>();
    EXPECT_EQ(download("/stall.tar", 10'000, cancellation,
                       [&] {
                           waitFor([&] { return !server.received().empty(); });
                           cancellation->request();
                       }),
              "cancelled");
    // Cancelled before it starts: nothing is sent.
    const auto before = server.received().size();
    EXPECT_EQ(download("/stall.tar", 10'000, cancellation), "cancelled");
    EXPECT_EQ(server.received().size(), before);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
