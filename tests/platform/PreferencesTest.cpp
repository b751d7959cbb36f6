/*
 * Checks a preferences store that keeps its values in one JSON file. Setters reach the disk before
 * they return, typed getters answer an empty optional for a value of another type, and flag()
 * reads more loosely. The tests look from both sides: they write the file by hand and ask the
 * store, or write through the store and parse the file themselves. Text that cannot be parsed
 * reads as no keys at all, and a later write must keep the damaged file aside instead of replacing
 * it.
 */
#include "platform/Preferences.h"
#include "platform/TestTempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {

using Platform::Preferences;
using namespace std::chrono_literals;

class PreferencesTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return folder_.path() / "app.ostrel.bridge.json"; }

    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk when the call returns.
    void writeFile(const std::string& text) const { std::ofstream(file()) << text; }

    // Bypasses the store and parses the file anew on each call. The parser throws on missing or
    // broken text, which fails the test.
    nlohmann::json stored() const {
        std::ifstream in(file());
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str());
    }

    TestTempFolder folder_{"preferences"};
};

TEST_F(PreferencesTest, ValuesKeepTheirTypesInTheFileAtOnce) {
    const Preferences::Date date{std::chrono::milliseconds(1'700'000'000'123)};
    {
        Preferences preferences(file());
        preferences.setBoolean("bridge.setupDone", true);
        preferences.setTexts("bridge.devices", {"USB Pad", "Ostrel Pad"});
        preferences.setText("bridge.updates.feed", "https://example.invalid/bridge/latest.json");
        preferences.setDate("bridge.updates.lastChecked", date);

        // Written before the call returns, with JSON's own types.
        const nlohmann::json json = stored();
        EXPECT_EQ(json["bridge.setupDone"], true);
        EXPECT_EQ(json["bridge.devices"], nlohmann::json({"USB Pad", "Ostrel Pad"}));
        EXPECT_TRUE(json["bridge.updates.feed"].is_string());
        // 1,700,000,000 seconds after the epoch is 22:13:20 UTC on that day, and the remaining 123
        // ms show that the fraction is kept.
        EXPECT_EQ(json["bridge.updates.lastChecked"]["$date"], "2023-11-14T22:13:20.123Z");
    }
    // A second store on the same file proves that the values come from disk and not from the first
    // store's memory.
    Preferences again(file());
    EXPECT_EQ(again.boolean("bridge.setupDone"), true);
    EXPECT_EQ(again.texts("bridge.devices"), (std::vector<std::string>{"USB Pad", "Ostrel Pad"}));
    EXPECT_EQ(again.text("bridge.updates.feed"), "https://example.invalid/bridge/latest.json");
    EXPECT_EQ(again.date("bridge.updates.lastChecked"), date);

    again.remove("bridge.setupDone");
    EXPECT_FALSE(again.contains("bridge.setupDone"));
    EXPECT_FALSE(stored().contains("bridge.setupDone"));
}

TEST_F(PreferencesTest, AValueOfAnotherTypeReadsAsAbsent) {
    writeFile(R"({"text": "true", "number": 1, "mixed": ["a", 2], "empty": [], "object": {"a": 1},
                  "notADate": {"$date": "yesterday"}})");
    Preferences preferences(file());
    EXPECT_EQ(preferences.boolean("text"), std::nullopt);
    EXPECT_EQ(preferences.boolean("number"), std::nullopt);
    // One entry that is not a text voids the whole list, whereas the empty array below is a valid
    // list without entries and must not read as absent.
    EXPECT_EQ(preferences.texts("mixed"), std::nullopt);
    EXPECT_EQ(preferences.texts("text"), std::nullopt);
    EXPECT_EQ(preferences.texts("empty"), std::vector<std::string>{});
    EXPECT_EQ(preferences.text("number"), std::nullopt);
    EXPECT_EQ(preferences.date("notADate"), std::nullopt);
    EXPECT_EQ(preferences.date("text"), std::nullopt);
    // contains() asks for the key alone, whatever type its value has.
    EXPECT_TRUE(preferences.contains("object"));
    EXPECT_FALSE(preferences.contains("missing"));
}

TEST_F(PreferencesTest, TheLenientBooleanReading) {
    writeFile(R"({"true": true, "false": false, "one": 1, "zero": 0, "yes": "YES", "textTrue": "true",
                  "textTwo": "2", "textNo": "no", "list": [true]})");
    Preferences preferences(file());
    // Texts are interpreted too: "YES", "true" and "2" count as true and "no" as false. A list
    // does not count as true even when it holds true.
    for (const char* key : {"true", "one", "yes", "textTrue", "textTwo"}) EXPECT_TRUE(preferences.flag(key)) << key;
    for (const char* key : {"false", "zero", "textNo", "list", "missing"}) EXPECT_FALSE(preferences.flag(key)) << key;
}

TEST_F(PreferencesTest, AnUnreadableFileReadsAsEmptyAndOtherKeysSurviveAWrite) {
    writeFile("{ not json");
    EXPECT_TRUE(Preferences(file()).keys().empty());

    // texts() would refuse such a mixed list, yet a write to another key has to carry it through
    // unchanged, the null included.
    writeFile(R"({"bridge.updates.automaticCheck": false, "other": [1, 2.5, null]})");
    Preferences preferences(file());
    preferences.setBoolean("bridge.setupDone", true);
    const nlohmann::json json = stored();
    EXPECT_EQ(json["bridge.updates.automaticCheck"], false);
    EXPECT_EQ(json["other"], nlohmann::json::parse("[1, 2.5, null]"));
    EXPECT_EQ(json["bridge.setupDone"], true);
}

TEST_F(PreferencesTest, ADamagedFileIsKeptAsideByteForByteAndNeverWrittenOver) {
    // The comma before the closing brace makes this invalid JSON, although a person could still
    // recover the values from it.
    const std::string damaged = "{\"bridge.setupDone\": true, \"bridge.devices\": [\"USB Pad\"],}\n";
    const auto readAll = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Directory order is unspecified, so the found copies are compared with the reported list only
    // while there is a single one; later just their number is checked.
    const auto damagedCopies = [&] {
        std::vector<std::filesystem::path> copies;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
            if (entry.path().filename().string().starts_with("app.ostrel.bridge.json.damaged-")) {
                copies.push_back(entry.path());
            }
        }
        return copies;
    };

    // Found at the start: reported once a handler is there, and the first
    // write makes a fresh file beside the kept one.
    writeFile(damaged);
    Preferences preferences(file());
    std::vector<std::filesystem::path> reported;
    preferences.onDamagedFileKept([&](const std::filesystem::path& kept) { reported.push_back(kept); });
    EXPECT_TRUE(preferences.keys().empty());
    preferences.setBoolean("bridge.macRouteChecked", true);
    ASSERT_EQ(damagedCopies().size(), 1u);
    EXPECT_EQ(reported, damagedCopies());
    EXPECT_EQ(readAll(reported.at(0)), damaged);
    // Comparing the whole document shows that nothing was salvaged from the damaged text:
    // bridge.setupDone is not carried over.
    EXPECT_EQ(stored(), nlohmann::json({{"bridge.macRouteChecked", true}}));

    // Damaged while the store is in use: moved aside before the next write,
    // beside the earlier copy even within the same second.
    writeFile("{\"bridge.setupDone\": tru");
    preferences.setBoolean("bridge.autoOpenAMS", false);
    ASSERT_EQ(reported.size(), 2u);
    // The first copy must still hold its own bytes, which shows that the second one was kept under
    // a different name.
    EXPECT_EQ(readAll(reported.at(0)), damaged);
    EXPECT_EQ(readAll(reported.at(1)), "{\"bridge.setupDone\": tru");
    EXPECT_EQ(damagedCopies().size(), 2u);
    EXPECT_EQ(stored()["bridge.autoOpenAMS"], false);
}

}  // namespace
