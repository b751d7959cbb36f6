#include "update/Feed.h"

#include "update/UpdateMessages.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

constexpr std::size_t maximumNotesCharacters = 20'000;

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelimiter(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

bool isPercentEncoded(std::string_view text, std::size_t at) {
    return at + 2 < text.size() && text[at] == '%' && std::isxdigit(static_cast<unsigned char>(text[at + 1])) &&
           std::isxdigit(static_cast<unsigned char>(text[at + 2]));
}

// Whether every character is unreserved, a sub-delimiter, pct-encoded or one of `extra`.
bool isMadeOf(std::string_view text, std::string_view extra) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (!isPercentEncoded(text, i)) return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelimiter(c) && extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::string lowercased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return result;
}

struct Authority {
    std::string scheme;
    std::string host;
    std::optional<std::uint16_t> port;
};

// A strict reading of an absolute "scheme://authority/path?query#fragment"
// address. Percent-encoded hosts are refused, so that no client reads another
// host out of the same text than this check did.
std::optional<Authority> parseAddress(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(address[0])) return std::nullopt;
    const std::string_view scheme = address.substr(0, colon);
    if (!std::all_of(scheme.begin(), scheme.end(),
                     [](char c) { return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; }))
        return std::nullopt;
    std::string_view rest = address.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    const std::string_view tail =
        authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

    const std::size_t fragment = tail.find('#');
    const std::string_view beforeFragment = tail.substr(0, fragment);
    if (!isMadeOf(beforeFragment, ":@/?")) return std::nullopt;
    if (fragment != std::string_view::npos && !isMadeOf(tail.substr(fragment + 1), ":@/?")) return std::nullopt;

    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        if (!isMadeOf(authority.substr(0, at), ":")) return std::nullopt;
        authority.remove_prefix(at + 1);
    }
    std::string_view host;
    std::string_view portText;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        const std::string_view inside = host.substr(1, host.size() - 2);
        if (inside.empty() || !std::all_of(inside.begin(), inside.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
            }))
            return std::nullopt;
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return std::nullopt;
            portText = after.substr(1);
        }
    } else {
        const std::size_t portColon = authority.find(':');
        host = authority.substr(0, portColon);
        if (portColon != std::string_view::npos) portText = authority.substr(portColon + 1);
        if (!std::all_of(host.begin(), host.end(), [](char c) { return isUnreserved(c) || isSubDelimiter(c); }))
            return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    std::optional<std::uint16_t> port;
    if (!portText.empty()) {
        if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), isDigit)) return std::nullopt;
        const int value = std::stoi(std::string(portText));
        if (value > 65535) return std::nullopt;
        port = static_cast<std::uint16_t>(value);
    }
    return Authority{lowercased(scheme), lowercased(host), port};
}

// The first `count` user-perceived characters (grapheme clusters) of a UTF-8 text.
std::string prefixCharacters(const std::string& text, std::size_t count) {
    if (text.size() <= count) return text;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, decltype(&utext_close)> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status), utext_close);
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status),
                                                                  ubrk_close);
    if (U_FAILURE(status)) return text;
    ubrk_setUText(breaks.get(), utext.get(), &status);
    if (U_FAILURE(status)) return text;
    std::int32_t boundary = ubrk_first(breaks.get());
    for (std::size_t i = 0; i < count && boundary != UBRK_DONE; ++i) boundary = ubrk_next(breaks.get());
    if (boundary == UBRK_DONE) return text;
    return text.substr(0, static_cast<std::size_t>(boundary));
}

using Json = nlohmann::ordered_json;

const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::string requiredString(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) throw UpdateError(UpdateMessages::feedUnreadable);
    return value->get<std::string>();
}

std::optional<std::string> optionalString(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw UpdateError(UpdateMessages::feedUnreadable);
    return value->get<std::string>();
}

std::optional<std::int64_t> optionalInteger(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) {
        if (value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            throw UpdateError(UpdateMessages::feedUnreadable);
        return static_cast<std::int64_t>(value->get<std::uint64_t>());
    }
    if (!value->is_number_integer()) throw UpdateError(UpdateMessages::feedUnreadable);
    return value->get<std::int64_t>();
}

}  // namespace

std::optional<Origin> Origin::of(std::string_view address) {
    const auto parsed = parseAddress(address);
    if (!parsed) return std::nullopt;
    const bool local = parsed->host == "localhost" || parsed->host == "127.0.0.1";
    if (parsed->scheme != "https" && !(parsed->scheme == "http" && local)) return std::nullopt;
    return Origin{parsed->scheme, parsed->host, parsed->port};
}

bool Origin::allows(const std::optional<std::string_view>& address) const {
    if (!address) return false;
    const auto origin = of(*address);
    return origin && *origin == *this;
}

Feed Feed::decode(std::string_view json) {
    const Json object = Json::parse(json, nullptr, false);
    if (object.is_discarded() || !object.is_object()) throw UpdateError(UpdateMessages::feedUnreadable);
    Feed feed;
    feed.version = requiredString(object, "version");
    feed.releaseDate = optionalString(object, "releaseDate");
    feed.minimumSystemVersion = optionalString(object, "minimumSystemVersion");
    feed.sha256 = requiredString(object, "sha256");
    feed.size = optionalInteger(object, "size");
    feed.signature = optionalString(object, "signature");
    feed.url = requiredString(object, "url");
    feed.notes = optionalString(object, "notes");
    return feed;
}

UpdateRelease Feed::release(const Origin& origin) const {
    const auto parsedVersion = ReleaseVersion::parse(version);
    if (!parsedVersion) throw UpdateError(UpdateMessages::unreadableVersion);
    if (!origin.allows(url)) throw UpdateError(UpdateMessages::pointsElsewhere(origin.host));
    const std::string digest = lowercased(sha256);
    if (digest.size() != 64 ||
        !std::all_of(digest.begin(), digest.end(), [](char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }))
        throw UpdateError(UpdateMessages::noValidChecksum);
    if (size && (*size < 1 || *size > UpdaterConstants::maximumSize)) throw UpdateError(UpdateMessages::sizeOutOfRange);

    std::optional<std::string> keptNotes;
    if (notes && !notes->empty()) keptNotes = prefixCharacters(*notes, maximumNotesCharacters);
    std::optional<std::string> keptSignature;
    if (signature && !signature->empty()) keptSignature = signature;
    std::optional<ReleaseVersion> minimumSystem;
    if (minimumSystemVersion) minimumSystem = ReleaseVersion::parse(*minimumSystemVersion);
    return UpdateRelease{*parsedVersion, digest, size, keptSignature, url, keptNotes, releaseDate, minimumSystem};
}
