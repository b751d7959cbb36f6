#pragma once

#include "update/UpdateRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where update traffic may go: the scheme, host and port of an address.
// "https" with any host; "http" only with the host "localhost" or "127.0.0.1".
// The feed, its redirects and the disk image must share one origin; an address
// that spells out a port is not the origin of one that leaves it out.
struct Origin {
    std::string scheme;  // lower-case
    std::string host;    // lower-case
    std::optional<std::uint16_t> port;

    // The origin of an absolute address; none when the address doesn't parse
    // strictly (RFC 3986, ASCII only) or isn't allowed at all.
    static std::optional<Origin> of(std::string_view address);

    // Whether the address lies in this origin; false for none.
    bool allows(const std::optional<std::string_view>& address) const;

    friend bool operator==(const Origin&, const Origin&) = default;
};

// The release feed as decoded from its JSON object.
struct Feed {
    std::string version;
    std::optional<std::string> releaseDate;
    std::optional<std::string> minimumSystemVersion;
    std::string sha256;
    std::optional<std::int64_t> size;
    std::optional<std::string> signature;
    std::string url;
    std::optional<std::string> notes;

    // Decodes one JSON object. A missing required key, a value of the wrong
    // type or anything that isn't such an object raises "The update server
    // sent something unreadable."; other keys are ignored, null is absent.
    static Feed decode(std::string_view json);

    // Validates the feed against the origin of the feed address and builds the release.
    UpdateRelease release(const Origin& origin) const;
};
