/*
 * These tests follow an update description from its JSON text to a release that may be installed.
 * Feed::decode() checks only the shape, meaning which keys are present and of what type;
 * Feed::release() then judges the values against the Origin the feed came from and either builds
 * an UpdateRelease or throws an UpdateError whose text is shown to the user. Origin is tested
 * first, as it decides both where a feed may come from and where its download may point.
 */
#include "update/Feed.h"

#include "update/UpdateMessages.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Has the form of a valid checksum, 64 hexadecimal digits, and belongs to no real file.
const std::string digest(64, 'a');

TEST(Origin, AllowsHttpsAnywhereAndHttpOnlyOnThisMachine) {
    struct Case {
        const char* address;
        std::optional<Origin> origin;
    };
    const Case cases[] = {
        {"https://Updates.Example.com/bridge/latest.json", Origin{"https", "updates.example.com", std::nullopt}},
        {"HTTPS://example.com:8443", Origin{"https", "example.com", 8443}},
        {"https://user:pw@example.com/x?q=1#f", Origin{"https", "example.com", std::nullopt}},
        {"https://[::1]:9/", Origin{"https", "[::1]", 9}},
        {"http://localhost:8080/feed.json", Origin{"http", "localhost", 8080}},
        {"http://127.0.0.1/feed.json", Origin{"http", "127.0.0.1", std::nullopt}},
        {"http://example.com/feed.json", std::nullopt},
        {"ftp://localhost/feed.json", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"/bridge/latest.json", std::nullopt},
        {"example.com/latest.json", std::nullopt},
        {"https://", std::nullopt},
        {"https://exa mple.com/", std::nullopt},
        {"https://example.com:99999/", std::nullopt},
        {"https://%65xample.com/", std::nullopt},
        {"https://example.com\\@evil.com/", std::nullopt},
        {"https://café.com/", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Origin::of(c.address), c.origin) << c.address;
}

TEST(Origin, AllowsOnlyTheSameSchemeHostAndPort) {
    const Origin local = *Origin::of("http://localhost:8080/feed.json");
    EXPECT_TRUE(local.allows("http://LOCALHOST:8080/update.tar"));
    EXPECT_FALSE(local.allows("http://127.0.0.1:8080/update.tar"));
    EXPECT_FALSE(local.allows("http://localhost/update.tar"));
    EXPECT_FALSE(local.allows("https://localhost:8080/update.tar"));
    EXPECT_FALSE(local.allows(std::nullopt));

    const Origin remote = *Origin::of("https://example.com/bridge/latest.json");
    EXPECT_TRUE(remote.allows("https://example.com/files/2.0.tar"));
    // Ports are compared as written: 443 is the default for https, yet an address that spells it
    // out does not match one that leaves it out.
    EXPECT_FALSE(remote.allows("https://example.com:443/files/2.0.tar"));
    EXPECT_FALSE(remote.allows("https://example.com.evil.net/"));
    // The "#" ends the host, so this address leads to evil.net and the rest is a fragment.
    EXPECT_FALSE(remote.allows("https://evil.net#@example.com/"));
}

TEST(Feed, DecodesRequiredAndOptionalKeys) {
    // An unknown key is ignored, and "ab" and "u" pass although neither is a usable checksum or
    // address: decoding does not look at the values.
    const Feed minimal = Feed::decode(R"({"version":"2.0","sha256":"ab","url":"u","extra":[1]})");
    EXPECT_EQ(minimal.version, "2.0");
    EXPECT_FALSE(minimal.size);
    EXPECT_FALSE(minimal.notes);

    const Feed full = Feed::decode(R"({"version":"2.0","releaseDate":"2025-01-02","minimumSystemVersion":"15.1",
        "sha256":"ab","size":12,"signature":null,"url":"u","notes":"N"})");
    EXPECT_EQ(full.releaseDate, "2025-01-02");
    EXPECT_EQ(full.minimumSystemVersion, "15.1");
    EXPECT_EQ(full.size, 12);
    // A null optional key counts as absent, whereas null for a required key is an error, as in the
    // list below.
    EXPECT_FALSE(full.signature);
    EXPECT_EQ(full.notes, "N");

    for (const char* json :
         {R"({"sha256":"ab","url":"u"})", R"({"version":"2","url":"u"})", R"({"version":"2","sha256":"ab"})",
          R"({"version":2,"sha256":"ab","url":"u"})", R"({"version":"2","sha256":"ab","url":"u","size":"12"})",
          R"({"version":"2","sha256":"ab","url":"u","size":1.5})", R"({"version":null,"sha256":"ab","url":"u"})",
          R"(["version"])", "{", ""}) {
        try {
            // A required key missing, a wrong type, a fractional size, a top-level array, broken
            // JSON and empty text all have to end in the same sentence. Getting past this call
            // means that nothing was thrown.
            Feed::decode(json);
            ADD_FAILURE() << json;
        } catch (const UpdateError& error) {
            EXPECT_STREQ(error.what(), UpdateMessages::feedUnreadable.data()) << json;
        }
    }
}

struct FeedRelease : testing::Test {
    Origin origin = *Origin::of("https://updates.example.com/bridge/latest.json");
    // A feed that passes every check, so a test that changes one value knows which check it sets
    // off.
    static Feed validFeed() {
        return Feed{"2.1",       std::nullopt, std::nullopt, digest, 100, "c2ln", "https://updates.example.com/2.1.tar",
                    std::nullopt};
    }
    Feed feed = validFeed();

    // Turns the thrown sentence into a value to compare. The text at the end stands for success,
    // so a check that fails to object shows up as a readable mismatch.
    std::string failure() const {
        try {
            feed.release(origin);
        } catch (const UpdateError& error) {
            return error.what();
        }
        return "(no failure)";
    }
};

TEST_F(FeedRelease, BuildsTheRelease) {
    // Upper-case digits are accepted but stored in lower case, which gives a checksum one spelling
    // to compare.
    feed.sha256 = std::string(64, 'F');
    feed.minimumSystemVersion = "15.1";
    // The release date is passed on as text without being parsed, so any wording survives.
    feed.releaseDate = "today";
    const UpdateRelease release = feed.release(origin);
    EXPECT_EQ(release.version.description(), "2.1");
    EXPECT_EQ(release.sha256, std::string(64, 'f'));
    EXPECT_EQ(release.size, 100);
    EXPECT_EQ(release.signature, "c2ln");
    EXPECT_EQ(release.url, feed.url);
    EXPECT_EQ(release.releaseDate, "today");
    EXPECT_EQ(release.minimumSystem, ReleaseVersion::parse("15.1"));
}

TEST_F(FeedRelease, ChecksInOrder) {
    const std::string elsewhere = "The update points elsewhere than updates.example.com.";
    struct Case {
        void (*change)(Feed&);
        std::string sentence;
    };
    const Case cases[] = {
        {[](Feed& f) {
             // Both the version and the address are wrong here. The version's sentence is the one
             // expected, which fixes the order of the two checks.
             f.version = "2.1.0.0.0";
             f.url = "/relative";
         },
         "The update server sent an unreadable version."},
        {[](Feed& f) { f.url = "/2.1.tar"; }, elsewhere},
        {[](Feed& f) { f.url = "https://other.example.com/2.1.tar"; }, elsewhere},
        {[](Feed& f) { f.url = "http://updates.example.com/2.1.tar"; }, elsewhere},
        {[](Feed& f) { f.url = "https://updates.example.com:443/2.1.tar"; }, elsewhere},
        {[](Feed& f) { f.sha256 = std::string(63, 'a'); }, "The update has no valid checksum."},
        {[](Feed& f) { f.sha256 = std::string(65, 'a'); }, "The update has no valid checksum."},
        {[](Feed& f) { f.sha256 = std::string(63, 'a') + "g"; }, "The update has no valid checksum."},
        {[](Feed& f) { f.size = 0; }, "The update’s size is out of range."},
        {[](Feed& f) { f.size = 209'715'201; }, "The update’s size is out of range."},
    };
    for (const Case& c : cases) {
        feed = validFeed();
        c.change(feed);
        EXPECT_EQ(failure(), c.sentence);
    }
}

TEST_F(FeedRelease, KeepsLimitsAndDropsEmptyTexts) {
    for (const std::int64_t size : {std::int64_t{1}, std::int64_t{209'715'200}}) {
        feed.size = size;
        EXPECT_EQ(feed.release(origin).size, size);
    }
    feed.size.reset();
    feed.signature = "";
    feed.notes = "";
    // A minimum system that cannot be read is dropped, unlike an unreadable version, which stops
    // the release.
    feed.minimumSystemVersion = "fifteen";
    const UpdateRelease release = feed.release(origin);
    EXPECT_FALSE(release.size);
    EXPECT_FALSE(release.signature);
    EXPECT_FALSE(release.notes);
    EXPECT_FALSE(release.minimumSystem);

    feed.notes = std::string(20'001, 'n');
    EXPECT_EQ(feed.release(origin).notes->size(), 20'000u);
    // A character is what the reader sees: an accent stays with its letter.
    feed.notes = std::string(19'999, 'n') + "e\xCC\x81" + "xyz";
    EXPECT_EQ(*feed.release(origin).notes, std::string(19'999, 'n') + "e\xCC\x81");
}

TEST(UpdateRelease, DiffersInAnyField) {
    const Origin origin = *Origin::of("https://example.com/");
    Feed feed{"2.0", std::nullopt, std::nullopt, digest, std::nullopt, std::nullopt, "https://example.com/a", "one"};
    const UpdateRelease first = feed.release(origin);
    // Versions are compared by value, so "2.0" and "2.0.0" give equal releases; the changed notes
    // further down do not.
    feed.version = "2.0.0";
    EXPECT_EQ(feed.release(origin), first);
    feed.notes = "two";
    EXPECT_NE(feed.release(origin), first);
}

TEST(UpdateRelease, DefaultFeedIsOnTheConfiguredHost) {
    const std::string address = UpdaterConstants::defaultFeed();
    EXPECT_TRUE(address.ends_with("/bridge/latest.json"));
    // Stops the test here if the address is refused, since the next line dereferences the result.
    ASSERT_TRUE(Origin::of(address));
    EXPECT_EQ(Origin::of(address)->scheme, "https");
}

}  // namespace
