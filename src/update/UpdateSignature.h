#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Whether a downloaded disk image carries a valid Ed25519 signature of the
// maker's update key. Keys and signatures are standard Base64 texts.
namespace UpdateSignature {

// The production public keys, built in from the CMake variable
// OSTREL_UPDATE_PUBLIC_KEYS.
std::span<const std::string_view> publicKeys();

// Tries the production keys, then testKey when one is given. The caller gives
// the test key (the preference "bridge.updates.testKey") only while its feed is
// a local test feed, so a test-signed image is refused for every real release.
bool isValid(std::string_view signature, std::span<const std::uint8_t> signedBytes,
             const std::optional<std::string>& testKey);

// The same check against an explicit list of keys, tried in order.
bool isValidUnder(std::string_view signature, std::span<const std::uint8_t> signedBytes,
                  std::span<const std::string_view> keys);

// Strict standard Base64 (padding required, no white space); none when the text isn't.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

}  // namespace UpdateSignature
