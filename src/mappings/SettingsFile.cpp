/*
 * Turns a settings file's bytes into entries and back, using the same frame helpers for signature,
 * header and count as the mappings files.
 */
#include "mappings/SettingsFile.h"

SettingsFile::SettingsFile(std::span<const std::uint8_t> data) {
    header = read(data, [this](const EntryView& entry) {
        // The view's name lasts only for this visit, so it is copied into an owned string.
        entries.push_back({std::string(entry.control), entry.rgba, entry.mode});
    });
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
