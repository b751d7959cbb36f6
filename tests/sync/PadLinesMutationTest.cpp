// Random mutations of the lines a Pad sends (and of the other messages, which
// a Pad must not be able to confuse the server with), fed in random chunks:
// no crash, no sanitizer report, and every message that decodes survives a
// round trip. The line reader and the message decoders are compiled into
// this program with AddressSanitizer and UndefinedBehaviorSanitizer.
#include "mappings/ByteMutation.h"
#include "sync/PadLinesCheck.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(PadLinesMutation, MutatedLinesInRandomChunks) {
    const std::string seeds[] = {
        R"({"type":"hello","route":"wifi","app":"2.0","session":"Pad \"A\" \u00e9"})"
        "\n",
        R"({"type":"hello","route":"none","app":"2.0"})"
        "\n"
        R"({"type":"hello","route":"usb","app":"1"})"
        "\n",
        R"({"type":"status","version":1,"soundSwitchRunning":true,"soundSwitchLaunched":60,"needsRestart":false,)"
        R"("routes":[{"kind":"wifi","device":"Session 1","online":true,"installed":"outOfDate","peers":["Studio iPad"],)"
        R"("admitsOstrelPad":true,"devices":1,"ignored":false}],"sentAt":90.5,"bridgeVersion":"1.2"})"
        "\n",
        R"({"version":1,"project":"P","autoloopBanks":["A","B","C","D"],"autoloops":[["x",""],[],[],[]],)"
        R"("movement":{"effect":3,"rate":0.5,"size":1},"buttonModes":{"StrobeOverride":"toggle"}})"
        "\n",
    };
    std::mt19937 random(16);
    int decoded = 0;
    for (const auto& seed : seeds) {
        const Bytes seedBytes = bytesOf(seed);
        ASSERT_EQ(PadLinesCheck::streamFault(seedBytes, {}, 4096), "");
        for (int round = 0; round < 3000; ++round) {
            const Bytes data = ByteMutation::mutant(seedBytes, random);
            const size_t chunks[] = {1 + random() % 7, 1 + random() % 300, 1 + random() % 2};
            // A small limit too, so that over-long lines meet the reader.
            for (int64_t limit : {int64_t{4096}, int64_t{40}})
                ASSERT_EQ(PadLinesCheck::streamFault(data, chunks, limit), "") << "round " << round;
            if (!std::holds_alternative<std::monostate>(
                    decodeIncoming({reinterpret_cast<const char*>(data.data()), data.size() - (data.empty() ? 0 : 1)})))
                ++decoded;
        }
    }
    // Mutants must reach the decoders' success paths too.
    EXPECT_GT(decoded, 200) << decoded;
}

}  // namespace
