#include "sync/StaticLooks.h"

#include "sync/LittleEndian.h"
#include "sync/ReadError.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

using LittleEndian::u32Is;

namespace {

constexpr uint8_t fileMagic[] = {0xAA, 0xAA, 0x09, 0x55};
constexpr uint8_t lookHeader[] = {0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};

// The look records of the file, found once: a walk that fails and an
// occurrence of the venue's GUID that starts another walk look records up
// here instead of searching the bytes again.
class LookRecords {
public:
    using Record = LibraryReader::LookRecord;

    LookRecords(std::span<const uint8_t> bytes, std::span<const Record> records) : bytes(bytes), records(records) {}

    // The record at exactly this offset.
    const Record* at(int64_t offset) const {
        const Record* found = firstFrom(offset);
        return found && int64_t{found->offset} == offset ? found : nullptr;
    }

    // The first record at or after the offset.
    const Record* firstFrom(int64_t offset) const {
        auto it = std::lower_bound(records.begin(), records.end(), offset,
                                   [](const Record& r, int64_t o) { return int64_t{r.offset} < o; });
        return it == records.end() ? nullptr : &*it;
    }

    // A look named after its own number and followed by 12 zero bytes has no name of its own.
    std::optional<std::string> entry(const Record& record, uint32_t number) const {
        const uint8_t* units = bytes.data() + record.offset + 12;
        const int64_t end = record.stringEnd();
        const std::string decimal = std::to_string(number);
        if (LittleEndian::inside(bytes, end, 12) &&
            std::all_of(bytes.begin() + end, bytes.begin() + end + 12, [](uint8_t b) { return b == 0; }) &&
            record.count - 1 == decimal.size()) {
            bool same = true;
            for (size_t k = 0; k < decimal.size(); ++k)
                same = same && LittleEndian::u16(units + 2 * k) == static_cast<uint8_t>(decimal[k]);
            if (same) return std::nullopt;
        }
        return LittleEndian::utf16(units, record.count - 1);
    }

    // N looks numbered from `first`, the first record at `start` and each
    // further one the next record after the previous name; absent when a
    // record is missing.
    std::optional<std::vector<std::optional<std::string>>> walk(int64_t start, size_t n, uint32_t first) const {
        std::vector<const Record*> taken;
        taken.reserve(n);
        const Record* record = at(start);
        while (record) {
            taken.push_back(record);
            if (taken.size() == n) break;
            record = firstFrom(record->stringEnd());
        }
        if (taken.size() != n) return std::nullopt;
        std::vector<std::optional<std::string>> entries;
        entries.reserve(n);
        for (size_t k = 0; k < n; ++k) entries.push_back(entry(*taken[k], first + static_cast<uint32_t>(k)));
        return entries;
    }

    std::span<const Record> all() const { return records; }

private:
    std::span<const uint8_t> bytes;
    std::span<const Record> records;
};

// A look bank name string: count 1 to 256, inside the file, last unit 0.
std::optional<uint32_t> bankNameCount(std::span<const uint8_t> bytes, int64_t offset) {
    const auto count = LittleEndian::u32At(bytes, offset);
    if (!count || *count < 1 || *count > 256 || !LittleEndian::inside(bytes, offset + 4, 2 * int64_t{*count}))
        return std::nullopt;
    if (LittleEndian::u16(bytes.data() + offset + 4 + 2 * (*count - 1)) != 0) return std::nullopt;
    return count;
}

}  // namespace

namespace LibraryReader {

std::vector<LookRecord> lookRecords(std::span<const uint8_t> venueFile) {
    std::vector<LookRecord> records;
    LittleEndian::forEachNameCount(venueFile, [&](const LittleEndian::NameCount& c) {
        if (isLookRecordCount(venueFile, c.offset, c.count) && c.clean)
            records.push_back({static_cast<uint32_t>(c.offset - 8), c.count});
    });
    return records;
}

LookNames readLooks(std::span<const uint8_t> venueFile, const std::optional<std::array<uint8_t, 16>>& venue) {
    return readLooks(venueFile, lookRecords(venueFile), venue);
}

LookNames readLooks(std::span<const uint8_t> venueFile, std::span<const LookRecord> found,
                    const std::optional<std::array<uint8_t, 16>>& venue) {
    const auto size = static_cast<int64_t>(venueFile.size());
    if (size < 65 || !std::equal(std::begin(fileMagic), std::end(fileMagic), venueFile.begin()))
        throw ReadError("not a SoundSwitch file");

    std::array<uint8_t, 16> needle{};
    if (venue)
        needle = *venue;
    else
        std::copy_n(venueFile.begin() + 28, needle.size(), needle.begin());

    // A needle occurrence heads a list only with a look record 24 (Bank 1) or
    // 20 (Banks 2–4) bytes after it, so the occurrences worth testing are
    // found from the records, in increasing order, instead of in the bytes.
    const LookRecords records(venueFile, found);
    const auto all = records.all();
    std::optional<std::vector<std::optional<std::string>>> bank1;
    std::optional<std::vector<std::optional<std::string>>> banks2to4;
    constexpr int64_t none = std::numeric_limits<int64_t>::max();
    for (size_t after24 = 0, after20 = 0; after24 < all.size() || after20 < all.size();) {
        const int64_t from24 = after24 < all.size() ? int64_t{all[after24].offset} - 24 : none;
        const int64_t from20 = after20 < all.size() ? int64_t{all[after20].offset} - 20 : none;
        const int64_t i = std::min(from24, from20);
        if (from24 == i) ++after24;
        if (from20 == i) ++after20;
        if (i < 0 || i + 32 > size || !LittleEndian::matches(venueFile, i, needle)) continue;
        if (u32Is(venueFile, i + 16, 1) && u32Is(venueFile, i + 20, 32) && records.at(i + 24)) {
            if (bank1) throw ReadError("two Bank 1 look lists");
            bank1 = records.walk(i + 24, 32, 1);
        } else if (u32Is(venueFile, i + 16, 2) && records.at(i + 20)) {
            if (banks2to4) throw ReadError("two Bank 2–4 look lists");
            banks2to4 = records.walk(i + 20, 96, 33);
        }
    }
    if (!bank1 || !banks2to4) throw ReadError("look lists not found");

    LookNames looks;
    looks.reserve(4);
    looks.push_back(std::move(*bank1));
    for (size_t b = 0; b < 3; ++b)
        looks.emplace_back(std::make_move_iterator(banks2to4->begin() + 32 * b),
                           std::make_move_iterator(banks2to4->begin() + 32 * (b + 1)));
    return looks;
}

namespace {

// Whether a Banks 2–4 look list at i is the anchor of the look bank names:
// its first look is "33" or it belongs to the venue at bytes 28 to 43, and a
// u32 2 to 256 stands before it (its header at i + 20 already found).
bool isBankNamesAnchor(std::span<const uint8_t> venueFile, int64_t i) {
    const auto size = static_cast<int64_t>(venueFile.size());
    const uint8_t* data = venueFile.data();
    if (i < 64 || i >= size - 36 || !u32Is(venueFile, i + 16, 2)) return false;
    const auto count = bankNameCount(venueFile, i + 28);
    if (!count) return false;
    const bool named33 =
        *count == 3 && LittleEndian::u16(data + i + 32) == '3' && LittleEndian::u16(data + i + 34) == '3';
    if (!named33 && !LittleEndian::matches(venueFile, i, venueFile.subspan(28, 16))) return false;
    const uint32_t before = LittleEndian::u32(data + i - 4);
    return before >= 2 && before <= 256;
}

std::optional<std::vector<std::string>> bankNamesBefore(std::span<const uint8_t> venueFile, int64_t anchor);

}  // namespace

std::optional<std::vector<std::string>> readLookBankNames(std::span<const uint8_t> venueFile) {
    if (venueFile.size() <= 100) return std::nullopt;
    // Only the first anchor is used.
    for (int64_t h = LittleEndian::find(venueFile, 64 + 20, lookHeader); h >= 0;
         h = LittleEndian::find(venueFile, h + 1, lookHeader)) {
        if (h - 20 >= static_cast<int64_t>(venueFile.size()) - 36) break;
        if (isBankNamesAnchor(venueFile, h - 20)) return bankNamesBefore(venueFile, h - 20);
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> readLookBankNames(std::span<const uint8_t> venueFile,
                                                          std::span<const uint32_t> anchorCounts) {
    if (venueFile.size() <= 100) return std::nullopt;
    for (const uint32_t a : anchorCounts)
        if (isBankNamesAnchor(venueFile, int64_t{a} - 28)) return bankNamesBefore(venueFile, int64_t{a} - 28);
    return std::nullopt;
}

namespace {

// The look bank names before the anchor at i.
std::optional<std::vector<std::string>> bankNamesBefore(std::span<const uint8_t> venueFile, int64_t anchor) {
    const uint8_t* data = venueFile.data();

    // Candidates: a byte b (0 to 4), then b (u32 1, string) records ending
    // exactly at f. Each start is tried once; the one with most names wins,
    // the lowest on a tie.
    const int64_t f = anchor - 4;
    const int64_t firstStart = std::max<int64_t>(0, anchor - 1204);
    int64_t bestStart = -1;
    int bestCount = -1;
    // A start of no names (b = 0) ends exactly at f only just before it, and
    // wins only when no other does: it is tried after the loop.
    for (int64_t c = firstStart; c < f; ++c) {
        const int b = data[c];
        if (b - 1u > 3u || b <= bestCount) continue;
        int64_t position = c + 1;
        int read = 0;
        while (read < b && position + 4 <= f && u32Is(venueFile, position, 1)) {
            const auto count = bankNameCount(venueFile, position + 4);
            if (!count) break;
            position += 8 + 2 * int64_t{*count};
            ++read;
        }
        if (read == b && position == f) {
            bestStart = c;
            bestCount = b;
        }
    }
    if (bestStart < 0 && f - 1 >= firstStart && data[f - 1] == 0) {
        bestStart = f - 1;
        bestCount = 0;
    }
    if (bestStart < 0) return std::nullopt;

    std::vector<std::string> names;
    int64_t position = bestStart + 1;
    for (int k = 0; k < bestCount; ++k) {
        const uint32_t count = LittleEndian::u32(data + position + 4);
        names.push_back(LittleEndian::utf16(data + position + 8, count - 1));
        position += 8 + 2 * int64_t{count};
    }
    names.resize(4);
    return names;
}

}  // namespace

}  // namespace LibraryReader
