#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A dotted version number of one to four parts, each 0 to 999,999,999.
// Versions compare as if the shorter one were extended with zeros, so 1.2,
// 1.2.0 and 1.2.0.0 are one version; each still prints as it was read.
class ReleaseVersion {
public:
    // None unless the text is 1 to 4 dot-separated runs of 1 to 9 ASCII digits.
    static std::optional<ReleaseVersion> parse(std::string_view text);

    const std::vector<std::uint32_t>& parts() const { return parts_; }
    std::string description() const;

    friend bool operator==(const ReleaseVersion& a, const ReleaseVersion& b);
    friend std::strong_ordering operator<=>(const ReleaseVersion& a, const ReleaseVersion& b);

private:
    explicit ReleaseVersion(std::vector<std::uint32_t> parts) : parts_(std::move(parts)) {}
    std::vector<std::uint32_t> parts_;
};
