// Random mutations of a release feed and of a disk image: decoding and
// extraction refuse or keep their promises (see UpdateInputChecks.h), with
// the feed decoder and the extraction compiled into this program with
// AddressSanitizer and UndefinedBehaviorSanitizer.
#include "mappings/ByteMutation.h"
#include "update/TestSupport.h"
#include "update/UpdateInputChecks.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(UpdateInputMutation, MutatedFeeds) {
    const std::string feed =
        R"({"version":"2.1.0","releaseDate":"2026-12-01","minimumSystemVersion":"2.36","sha256":")" +
        std::string(64, '0') +
        R"(","size":1048576,"signature":"AAAA","url":"https://updates.example.org/bridge/Ostrel-Bridge-2.1.0.tar",)"
        R"("notes":"## Fixed\n- one thing"})";
    const Bytes seed(feed.begin(), feed.end());
    const Origin origin = *Origin::of("https://updates.example.org/bridge/latest.json");
    std::mt19937 random(24);
    int released = 0;
    for (int round = 0; round < 20000; ++round) {
        const Bytes data = ByteMutation::mutant(seed, random);
        const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        ASSERT_EQ(UpdateInputChecks::feedFault(text), "") << text;
        try {
            Feed::decode(text).release(origin);
            ++released;
        } catch (const UpdateError&) {
        }
    }
    // Mutants must reach a release too, not only the refusals.
    EXPECT_GT(released, 1000) << released;
}

TEST(UpdateInputMutation, MutatedDiskImages) {
    UpdateTest::TempFolder work;
    const Bytes seeds[] = {
        UpdateTest::appImage("2.1.0").bytes(),
        // A mode the extraction must tame and a link inside the app: bit
        // flips turn them into set-id bits, links that leave and hard links.
        UpdateTest::appImage("2.1.0")
            .file("Ostrel Bridge.app/Contents/MacOS/helper", "#!/bin/sh\n", 0777)
            .symlink("Ostrel Bridge.app/Contents/Programs", "MacOS")
            .bytes(),
    };
    std::mt19937 random(24);
    for (const Bytes& seed : seeds) {
        int extracted = 0;
        ASSERT_EQ(UpdateInputChecks::archiveFault(seed, work.path(), &extracted), "");
        ASSERT_EQ(extracted, 1);
        for (int round = 0; round < 1500; ++round) {
            const Bytes data = ByteMutation::mutant(seed, random);
            ASSERT_EQ(UpdateInputChecks::archiveFault(data, work.path(), &extracted), "") << "round " << round;
        }
        // Mutants must reach a finished extraction too, not only the refusals.
        EXPECT_GT(extracted, 50) << extracted;
    }
}

}  // namespace
