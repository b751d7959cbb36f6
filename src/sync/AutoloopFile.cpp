/*
 * Parses an autoloop file in one forward pass: header, bank names, autoloop records, then one slot
 * list for each bank counted at the start. The constructor leaves the names sorted by id without
 * duplicates, which the binary search in name() depends on. autoloops() then turns the slot ids of
 * one file into names looked up in one or both.
 */
#include "sync/AutoloopFile.h"

#include "sync/BinReader.h"
#include "sync/ReadError.h"

#include <algorithm>

namespace {

constexpr uint8_t magic[] = {0xAA, 0xAA, 0x09, 0x55};

}  // namespace

AutoloopFile::AutoloopFile(std::span<const uint8_t> contents) {
    if (contents.size() < 4 || !std::equal(std::begin(magic), std::end(magic), contents.begin()))
        throw ReadError("not a SoundSwitch file", 0);

    // Bytes 4 to 15 are skipped. The word at 16 is read and dropped and the bank count sits at 20,
    // so a file cut off before byte 24 fails in u32().
    BinReader reader{contents, 16};
    reader.u32();
    const uint32_t bankCount = reader.u32();
    if (bankCount == 0 || bankCount > 16) throw ReadError("bad bank count", 24);
    for (uint32_t b = 0; b < bankCount; ++b) {
        if (reader.u32() != 1) throw ReadError("expected bank marker", reader.position);
        bankNames.push_back(reader.string());
    }

    const uint32_t autoloopCount = reader.u32();
    // Bounded before the reserve, so that a corrupt count can't ask for a huge allocation.
    if (autoloopCount > 1024) throw ReadError("bad autoloop count", reader.position);
    names.reserve(autoloopCount);
    for (uint32_t a = 0; a < autoloopCount; ++a) {
        reader.expect(2, "autoloop marker");
        const uint32_t id = reader.u32();
        reader.u32();
        reader.expect(1, "autoloop name marker");
        names.push_back({id, reader.string()});
        reader.u32();
    }
    // By id, the last record of each id kept (SoundSwitch writes them in id
    // order, so mostly there is nothing to do).
    const auto byId = [](const Named& x, const Named& y) { return x.id < y.id; };
    if (std::adjacent_find(names.begin(), names.end(), [](const Named& x, const Named& y) { return x.id >= y.id; }) !=
        names.end()) {
        // Stable, so records of one id stay in file order and the last of a run is the latest: ids
        // 3, 1, 3 sort to 1, 3, 3 and the second 3 is kept.
        std::stable_sort(names.begin(), names.end(), byId);
        std::vector<Named> last;
        for (size_t k = 0; k < names.size(); ++k)
            if (k + 1 == names.size() || names[k + 1].id != names[k].id) last.push_back(std::move(names[k]));
        names = std::move(last);
    }

    const auto end = static_cast<int64_t>(contents.size());
    for (uint32_t b = 0; b < bankCount; ++b) {
        const uint32_t slotCount = reader.u32();
        if (slotCount > 256) throw ReadError("bad slot count", reader.position);
        std::vector<uint32_t> ids(slotCount);
        for (auto& id : ids) id = reader.u32();
        slots.push_back(std::move(ids));
        // The next byte is stepped over without a read, so the bound u32() would check is checked
        // here.
        if (reader.position >= end) throw ReadError("unexpected end", reader.position);
        reader.position += 1;
    }
    if (reader.position != end) throw ReadError("unexpected data at the end", reader.position);
}

const std::string* AutoloopFile::name(uint32_t id) const {
    const auto named =
        std::lower_bound(names.begin(), names.end(), id, [](const Named& n, uint32_t value) { return n.id < value; });
    // The search may land on a larger id, hence the comparison. The pointer leads into names and
    // holds only while that vector is unchanged.
    return named != names.end() && named->id == id ? &named->name : nullptr;
}

namespace LibraryReader {

Autoloops autoloops(const AutoloopFile& main, const std::optional<AutoloopFile>& extended) {
    // The extended file's name wins for an id in both files.
    const auto nameOf = [&](uint32_t id) -> const std::string* {
        if (extended) {
            if (const std::string* named = extended->name(id)) return named;
        }
        return main.name(id);
    };
    const AutoloopFile& layout = extended ? *extended : main;
    if (layout.bankNames.size() != 4 || layout.slots.size() != 4) throw ReadError("expected 4 autoloop banks");

    Autoloops result;
    for (const auto& bankName : layout.bankNames) {
        const auto separator = bankName.find(" : ");
        result.banks.push_back(separator == std::string::npos ? bankName : bankName.substr(separator + 3));
    }
    for (const auto& ids : layout.slots) {
        // Ids past the 32nd are dropped, and places without an id stay empty.
        std::vector<std::string> bank(32);
        for (size_t i = 0; i < bank.size() && i < ids.size(); ++i) {
            const std::string* named = nameOf(ids[i]);
            // An id without a name shows its place counted from 1: index 4 gives "5".
            bank[i] = named ? *named : std::to_string(i + 1);
        }
        result.names.push_back(std::move(bank));
    }
    return result;
}

}  // namespace LibraryReader
