#include "mappings/SettingsFile.h"

#include "mappings/TaggedFile.h"

namespace {

constexpr std::int64_t maximumEntries = 10000;

}  // namespace

SettingsFile::SettingsFile(std::span<const std::uint8_t> data) {
    ByteReader reader(data);
    header = TaggedFile::readOpening(reader);
    const auto count = TaggedFile::readPlausible(reader, &ByteReader::count, maximumEntries, "entry count");
    entries.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        Entry entry;
        entry.control = TaggedFile::readControlName(reader);
        entry.rgba = reader.raw<4>();
        entry.mode = reader.byte();
        if (entry.mode > 1) throw reader.fail("unexpected mode byte");
        entries.push_back(std::move(entry));
    }
    TaggedFile::readClosing(reader);
}

std::vector<std::uint8_t> SettingsFile::serialized() const {
    std::size_t size = 4 + header.size() + 12 + 4;
    for (const Entry& entry : entries) size += 4 + entry.control.size() + 1 + entry.rgba.size() + 1;
    ByteWriter writer(size);
    TaggedFile::writeOpening(writer, header, entries.size());
    for (const Entry& entry : entries) {
        writer.string(entry.control);
        writer.raw(entry.rgba);
        writer.byte(entry.mode);
    }
    writer.raw(fileSignature);
    return std::move(writer).bytes();
}
