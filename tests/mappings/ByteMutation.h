#pragma once

// Random edits of a well-formed file, the kinds a damaged or foreign file
// shows: flipped bits, telling byte values, inserted and lost bytes, a cut
// end, and runs of bytes repeated elsewhere.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

namespace ByteMutation {

inline void mutate(std::vector<std::uint8_t>& data, std::mt19937& random) {
    using Bytes = std::vector<std::uint8_t>;
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    constexpr std::uint8_t interesting[] = {0x00, 0x01, 0x03, 0x05, 0x06, 0x07, 0x08, 0x38, 0x7F, 0x80, 0xC3, 0xFF};
    const std::size_t at = data.empty() ? 0 : pick(data.size());
    switch (pick(6)) {
    case 0:
        if (!data.empty()) data[at] ^= static_cast<std::uint8_t>(1u << pick(8));
        break;
    case 1:
        if (!data.empty()) data[at] = interesting[pick(std::size(interesting))];
        break;
    case 2:
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), interesting[pick(std::size(interesting))]);
        break;
    case 3:
        if (!data.empty()) data.erase(data.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    case 4: data.resize(at); break;
    default: {  // copy a run of bytes elsewhere, as a repeated record would
        if (data.empty()) break;
        const std::size_t length = 1 + pick(std::min<std::size_t>(32, data.size() - at));
        const Bytes run(data.begin() + static_cast<std::ptrdiff_t>(at),
                        data.begin() + static_cast<std::ptrdiff_t>(at + length));
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(pick(data.size() + 1)), run.begin(), run.end());
    }
    }
}

// One to four edits of the seed.
inline std::vector<std::uint8_t> mutant(const std::vector<std::uint8_t>& seed, std::mt19937& random) {
    std::vector<std::uint8_t> data = seed;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) mutate(data, random);
    return data;
}

}  // namespace ByteMutation
