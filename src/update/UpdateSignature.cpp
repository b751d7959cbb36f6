/*
 * Decides whether some bytes carry an Ed25519 signature from one of several accepted keys.
 * isValid() collects the built-in keys and an optional test key, isValidUnder() decodes the
 * signature once and tries each key until one matches, and verifies() hands a single key to
 * OpenSSL. Text that doesn't decode counts as an invalid signature and raises nothing.
 */
#include "update/UpdateSignature.h"

#include "system/Strings.h"
#include "update/UpdateBuildConfig.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace {

// The length is counted from the same macro list that fills the array, so the two can't disagree.
constexpr std::array<std::string_view,
                     std::size(std::initializer_list<std::string_view>{OSTREL_UPDATE_PUBLIC_KEY_LIST})>
    builtInKeys{OSTREL_UPDATE_PUBLIC_KEY_LIST};

bool isBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool verifies(std::span<const std::uint8_t> signature, std::span<const std::uint8_t> data,
              std::span<const std::uint8_t> key) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
    if (!publicKey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes internally, so no digest is named, and the message must be passed whole in
    // one call.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1) return false;
    // OpenSSL returns 0 for a wrong signature and may return a negative number for other errors;
    // only 1 means valid.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
}

}  // namespace

std::span<const std::string_view> UpdateSignature::publicKeys() { return builtInKeys; }

std::optional<std::vector<std::uint8_t>> UpdateSignature::decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (!isBase64Character(text[i])) return std::nullopt;
    }
    // Every four characters give three bytes, padding included: a 32-byte key has 44 characters
    // with one '=', so 33 bytes are written and the last is cut off below.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    if (text.empty()) return bytes;
    const int written = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (written < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(written) - padding);
    return bytes;
}

bool UpdateSignature::isValidUnder(std::string_view signature, std::span<const std::uint8_t> signedBytes,
                                   std::span<const std::string_view> keys) {
    const auto decoded = decodeBase64(System::trimmed(signature));
    if (!decoded) return false;
    for (const std::string_view key : keys) {
        const auto keyBytes = decodeBase64(key);
        // A key that doesn't decode to 32 bytes is passed over, and the later ones are still
        // tried.
        if (keyBytes && keyBytes->size() == 32 && verifies(*decoded, signedBytes, *keyBytes)) return true;
    }
    return false;
}

bool UpdateSignature::isValid(std::string_view signature, std::span<const std::uint8_t> signedBytes,
                              const std::optional<std::string>& testKey) {
    // The list holds views; the test key's text belongs to the caller and outlives this call.
    std::vector<std::string_view> keys(builtInKeys.begin(), builtInKeys.end());
    if (testKey) keys.push_back(*testKey);
    return isValidUnder(signature, signedBytes, keys);
}
