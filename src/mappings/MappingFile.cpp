#include "mappings/MappingFile.h"

#include "mappings/TaggedFile.h"
#include "platform/Text.h"

#include <algorithm>

namespace {

MappingFile::Device readDevice(ByteReader& reader) {
    MappingFile::Device device;
    device.name = reader.string();
    device.first = reader.integer();
    if (device.isCleared()) {
        device.last = reader.integer();
        return device;
    }
    device.reserved = reader.raw<4>();
    const auto count =
        TaggedFile::readPlausible(reader, &ByteReader::integer, MappingFile::maximumMappings, "mapping count");
    device.mappings.reserve(static_cast<std::size_t>(count));
    std::string repaired;
    for (std::int64_t i = 0; i < count; ++i) {
        // Filled in place: the name is copied once, from the file's bytes.
        MappingFile::Mapping& mapping = device.mappings.emplace_back();
        mapping.address = reader.address();
        mapping.control = std::string(TaggedFile::readControlName(reader, repaired));
        mapping.flag = reader.byte();
    }
    device.last = reader.integer();
    return device;
}

// The serialised size, so that the writer allocates once.
std::size_t serializedSize(const MappingFile& file) {
    constexpr std::size_t tag = 4, number = tag + 8, signature = 4;
    std::size_t size = signature + file.header.size() + number + signature;
    for (const auto& device : file.devices) {
        size += tag + device.name.size() + 1 + number + number;
        if (device.isCleared()) continue;
        size += device.reserved.size() + number;
        for (const auto& m : device.mappings) size += tag + m.address.size() + tag + m.control.size() + 1 + 1;
    }
    return size;
}

}  // namespace

bool MappingFile::Mapping::operator==(const Mapping& other) const {
    return address == other.address && flag == other.flag && Platform::Text::equal(control, other.control);
}

void MappingFile::Device::setMappings(std::vector<Mapping> list) {
    if (isCleared()) {
        first = 1;
        reserved = {0, 0, 0, 0};
    }
    mappings = std::move(list);
}

MappingFile::MappingFile(std::span<const std::uint8_t> data) {
    ByteReader reader(data);
    header = TaggedFile::readOpening(reader);
    const auto count = TaggedFile::readPlausible(reader, &ByteReader::count, maximumDevices, "device count");
    devices.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) devices.push_back(readDevice(reader));
    TaggedFile::readClosing(reader);
}

std::vector<std::uint8_t> MappingFile::serialized() const {
    ByteWriter writer(serializedSize(*this));
    TaggedFile::writeOpening(writer, header, devices.size());
    for (const Device& device : devices) {
        writer.string(device.name);
        writer.integer(device.first);
        if (!device.isCleared()) {
            writer.raw(device.reserved);
            writer.integer(static_cast<std::int64_t>(device.mappings.size()));
            for (const Mapping& mapping : device.mappings) {
                writer.address(mapping.address);
                writer.string(mapping.control);
                writer.byte(mapping.flag);
            }
        }
        writer.integer(device.last);
    }
    writer.raw(fileSignature);
    return std::move(writer).bytes();
}

bool MappingFile::looksLike(std::span<const std::uint8_t> data) noexcept {
    constexpr std::array<std::uint8_t, openingLength> opening{0xEF, 0xBE, 0xAD, 0xDE, 0x01, 0x00, 0x01};
    return data.size() >= opening.size() && std::equal(opening.begin(), opening.end(), data.begin());
}
