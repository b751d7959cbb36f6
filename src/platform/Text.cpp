#include "platform/Text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <stdexcept>

namespace {

icu::UnicodeString fromUtf8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

const icu::Normalizer2& nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || n == nullptr) throw std::runtime_error("ICU NFC normaliser unavailable");
    return *n;
}

icu::UnicodeString normalized(const icu::Normalizer2& n, const icu::UnicodeString& u) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = n.normalize(u, status);
    if (U_FAILURE(status)) return u;
    return out;
}

}  // namespace

namespace Platform::Text {

std::string nfc(std::string_view utf8) { return toUtf8(normalized(nfcNormalizer(), fromUtf8(utf8))); }

bool equal(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return nfc(a) == nfc(b);
}

std::string caseKey(std::string_view utf8) {
    // Canonical caseless matching: NFC(fold(NFD(x))) compares the same as the
    // NFD form the Unicode standard gives; NFC keeps keys short.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString u = fromUtf8(utf8);
    if (U_SUCCESS(status) && nfd != nullptr) u = normalized(*nfd, u);
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return toUtf8(normalized(nfcNormalizer(), u));
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return caseKey(a) == caseKey(b);
}

std::string lowercased(std::string_view utf8) {
    icu::UnicodeString u = fromUtf8(utf8);
    u.toLower(icu::Locale::getRoot());
    return toUtf8(u);
}

bool isValidUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

namespace {

// Each character that `keep` accepts, each malformed sequence as U+FFFD, up
// to `limit` characters.
template <typename Keep>
std::string filtered(std::string_view bytes, Keep keep, std::size_t limit) {
    std::string out;
    out.reserve(bytes.size() + 8);
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    std::size_t kept = 0;
    for (int32_t i = 0; i < length && kept < limit;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            out += "�";
        } else if (keep(c)) {
            out.append(bytes.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        } else {
            continue;
        }
        ++kept;
    }
    return out;
}

constexpr std::size_t noLimit = std::string_view::npos;

}  // namespace

std::string repairedUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    return filtered(
        bytes, [](UChar32) { return true; }, noLimit);
}

std::string printable(std::string_view utf8) {
    return filtered(
        utf8, [](UChar32 c) { return u_charType(c) != U_CONTROL_CHAR; }, noLimit);
}

std::string printableName(std::string_view utf8, std::size_t limit) {
    return filtered(
        utf8,
        [](UChar32 c) {
            const auto category = u_charType(c);
            return category != U_CONTROL_CHAR && category != U_FORMAT_CHAR;
        },
        limit);
}

}  // namespace Platform::Text
