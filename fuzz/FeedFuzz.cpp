// Any bytes as the release feed and as an address: decoding either refuses
// with the updater's own sentence or gives a feed whose release, when it is
// valid, downloads only from the feed's origin; an origin is only ever https,
// or http on this machine. Anything else aborts.
#include "update/Feed.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void checkOrigin(std::string_view address) {
    const auto origin = Origin::of(address);
    if (!origin) return;
    const bool local = origin->host == "localhost" || origin->host == "127.0.0.1";
    if (origin->scheme != "https" && !(origin->scheme == "http" && local)) fault("an origin outside the allowed ones");
    if (!origin->allows(address)) fault("an address outside its own origin");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkOrigin(text);
    static const Origin feedOrigin = *Origin::of("https://updates.example.org/bridge/latest.json");
    try {
        const Feed feed = Feed::decode(text);
        const UpdateRelease release = feed.release(feedOrigin);
        if (!feedOrigin.allows(release.url)) fault("a release downloading from another origin");
    } catch (const UpdateError&) {
        // refused with a sentence for the user: fine
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unexpected exception: %s\n", error.what());
        std::abort();
    }
    return 0;
}
