#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Cuts one connection's byte stream into lines ending in a line feed. A line
// longer than maxLength bytes is dropped whole, also when it arrives over many
// chunks, so no more than maxLength bytes of an unfinished line are ever kept.
class LineReader {
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit LineReader(std::int64_t maxLength) : maxLength_(static_cast<std::size_t>(maxLength)) {}

    // The lines completed by these bytes, without their line feeds, in order.
    std::vector<Bytes> lines(std::span<const std::uint8_t> adding);

private:
    std::size_t maxLength_;
    Bytes buffer_;
    bool skipping_ = false;  // the bytes up to the next line feed belong to an over-long line
};
