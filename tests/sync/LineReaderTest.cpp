/*
 * Checks that LineReader finds the same lines however a byte stream is cut into chunks. Each case
 * pairs a stream with its expected lines, and readAll feeds it chunk by chunk to a fresh reader.
 * Many cases sit at the 4096-byte limit, beyond which a line is dropped whole.
 */
#include "sync/LineReader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The cuts are ascending offsets into the stream. The last feed takes the rest, so no cuts means
// one single chunk.
std::vector<std::string> readAll(const std::string& stream, const std::vector<std::size_t>& cuts) {
    LineReader reader(4096);
    std::vector<std::string> out;
    std::size_t at = 0;
    auto feed = [&](std::size_t end) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(stream.data());
        for (const auto& line : reader.lines({data + at, data + end})) out.emplace_back(line.begin(), line.end());
        at = end;
    };
    for (std::size_t cut : cuts) feed(cut);
    feed(stream.size());
    return out;
}

// Leaves out the end itself: 4 and size 10 give 4 and 8. n must not be 0, or the loop would never
// end.
std::vector<std::size_t> everyN(std::size_t n, std::size_t size) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = n; at < size; at += n) cuts.push_back(at);
    return cuts;
}

struct Case {
    const char* name;
    std::string stream;
    std::vector<std::string> lines;
};

const std::string x4096(4096, 'x');
const std::string x4097(4097, 'x');

const std::vector<Case> cases = {
    {"two lines", "{\"a\":1}\n{\"b\":2}\n", {"{\"a\":1}", "{\"b\":2}"}},
    {"empty lines pass", "\n\nz\n", {"", "", "z"}},
    {"an unfinished line waits", "a\nbc", {"a"}},
    {"4096 bytes are kept", x4096 + "\nnext\n", {x4096, "next"}},
    {"4097 bytes are dropped", x4097 + "\nnext\n", {"next"}},
    {"an over-long tail is skipped through its line feed",
     "a\n" + x4097 + std::string(9000, 'y') + "tail\nnext\n",
     {"a", "next"}},
    {"a skipped tail ends at its own line feed only", x4097 + "\n\nafter\n", {"", "after"}},
    {"bytes after a skipped line start afresh", x4097 + "\n" + x4096 + "\n", {x4096}},
};

TEST(LineReader, EveryChunkingOfOneStreamGivesTheSameLines) {
    // A fixed seed, so a failing chunking comes up again on the next run.
    std::mt19937 random(42);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::size_t>> chunkings = {{}};
        // Single bytes split every line, while 4095 to 4097 put a chunk's edge right around the
        // limit.
        for (std::size_t n : {1, 2, 3, 7, 4095, 4096, 4097}) chunkings.push_back(everyN(n, c.stream.size()));
        for (int round = 0; round < 20; ++round) {
            std::vector<std::size_t> cuts;
            std::uniform_int_distribution<std::size_t> step(1, 3000);
            for (std::size_t at = step(random); at < c.stream.size(); at += step(random)) cuts.push_back(at);
            chunkings.push_back(cuts);
        }
        for (const auto& cuts : chunkings) EXPECT_EQ(readAll(c.stream, cuts), c.lines);
    }
}

}  // namespace
