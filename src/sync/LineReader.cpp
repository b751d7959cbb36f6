/*
 * Joins the unfinished line kept from earlier calls with the new bytes and cuts at each line feed,
 * carrying the rest over to the next call.
 */
#include "sync/LineReader.h"

#include <algorithm>

std::vector<LineReader::Bytes> LineReader::lines(std::span<const std::uint8_t> adding) {
    std::vector<Bytes> out;
    auto rest = adding.begin();
    while (rest != adding.end()) {
        const auto feed = std::find(rest, adding.end(), std::uint8_t{'\n'});
        const auto length = static_cast<std::size_t>(feed - rest);
        if (feed == adding.end()) {
            if (!skipping_) {
                buffer_.insert(buffer_.end(), rest, feed);
                // A tail of exactly maxLength_ bytes is kept, since its line feed may come next.
                if (buffer_.size() > maxLength_) {
                    buffer_.clear();
                    skipping_ = true;
                }
            }
            break;
        }
        // This feed ends the over-long line; reading resumes after it.
        if (skipping_) {
            skipping_ = false;
        } else if (buffer_.size() + length <= maxLength_) {
            Bytes line = std::move(buffer_);
            line.insert(line.end(), rest, feed);
            out.push_back(std::move(line));
        }
        buffer_.clear();
        rest = feed + 1;
    }
    return out;
}
