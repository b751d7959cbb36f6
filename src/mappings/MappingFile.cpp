/*
 * Reads a mappings file into device records and writes such records back. readDevice() and
 * writeDevice() define the layout of one record, and readFile() walks the frame around them and
 * hands each record to a callback. MappingFile keeps the parsed devices for editing, while
 * MappingFileRecords keeps only where each record lies and whether all of them serialise to the
 * same bytes. A change to the record layout must be made in the reader, the writer and
 * serializedSize() together.
 */
#include "mappings/MappingFile.h"

#include "mappings/TaggedFile.h"
#include "platform/Text.h"

#include <algorithm>

namespace {

// A record has two shapes. A cleared one is just name, first and last; a full one has the reserved
// bytes, a count and the mappings between first and last. The shape can be asked for only once
// first has been read.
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
    // The count comes from the file, so it goes through the plausibility check before any memory
    // is reserved for it.
    device.mappings.reserve(static_cast<std::size_t>(count));
    // Declared outside the loop so that one buffer serves all the device's control names.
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

// Reads a whole file, handing each device record to `take` with its offset
// and size in the data; returns the header.
template <typename Take>
std::vector<std::uint8_t> readFile(std::span<const std::uint8_t> data, Take take) {
    ByteReader reader(data);
    std::vector<std::uint8_t> header = TaggedFile::readOpening(reader);
    const auto count =
        TaggedFile::readPlausible(reader, &ByteReader::count, MappingFile::maximumDevices, "device count");
    for (std::int64_t i = 0; i < count; ++i) {
        const std::size_t offset = reader.position();
        MappingFile::Device device = readDevice(reader);
        take(std::move(device), offset, reader.position() - offset);
    }
    TaggedFile::readClosing(reader);
    return header;
}

// Serialised sizes, so that the writer allocates once.
constexpr std::size_t tag = 4, number = tag + 8, signature = 4;

std::size_t frameSize(const std::vector<std::uint8_t>& header) {
    return signature + header.size() + number + signature;
}

// Must match writeDevice() field by field. The 1 after a text is its closing zero byte, and the
// last 1 of a mapping is its flag. A cleared device with a three-byte name takes 4 + 3 + 1 + 12 +
// 12 = 32 bytes.
std::size_t serializedSize(const MappingFile::Device& device) {
    std::size_t size = tag + device.name.size() + 1 + number + number;
    if (device.isCleared()) return size;
    size += device.reserved.size() + number;
    for (const auto& m : device.mappings) size += tag + m.address.size() + tag + m.control.size() + 1 + 1;
    return size;
}

void writeDevice(ByteWriter& writer, const MappingFile::Device& device) {
    writer.string(device.name);
    writer.integer(device.first);
    if (!device.isCleared()) {
        writer.raw(device.reserved);
        writer.integer(static_cast<std::int64_t>(device.mappings.size()));
        for (const MappingFile::Mapping& mapping : device.mappings) {
            writer.address(mapping.address);
            writer.string(mapping.control);
            writer.byte(mapping.flag);
        }
    }
    writer.integer(device.last);
}

}  // namespace

// Control names are compared through Platform::Text::equal. A test for identical bytes belongs on
// the serialised form, as in MappingFileRecords.
bool MappingFile::Mapping::operator==(const Mapping& other) const {
    return address == other.address && flag == other.flag && Platform::Text::equal(control, other.control);
}

void MappingFile::Device::setMappings(std::vector<Mapping> list) {
    // A cleared record is written without mappings, so it must first become a full one or the list
    // would be lost on writing. A device that is already full keeps its first and reserved values.
    if (isCleared()) {
        first = 1;
        reserved = {0, 0, 0, 0};
    }
    mappings = std::move(list);
}

std::vector<std::uint8_t> MappingFile::Device::serialized() const {
    ByteWriter writer(serializedSize(*this));
    writeDevice(writer, *this);
    return std::move(writer).bytes();
}

// Accepts exactly one record, the form that serialized() returns; bytes left over are an error.
MappingFile::Device MappingFile::Device::parse(std::span<const std::uint8_t> record) {
    ByteReader reader(record);
    Device device = readDevice(reader);
    if (!reader.isAtEnd()) throw reader.fail("data after the device record");
    return device;
}

MappingFile::MappingFile(std::span<const std::uint8_t> data) {
    header =
        readFile(data, [this](Device&& device, std::size_t, std::size_t) { devices.push_back(std::move(device)); });
}

std::vector<std::uint8_t> MappingFile::serialized() const {
    std::size_t size = frameSize(header);
    for (const Device& device : devices) size += serializedSize(device);
    ByteWriter writer(size);
    TaggedFile::writeOpening(writer, header, devices.size());
    for (const Device& device : devices) writeDevice(writer, device);
    writer.raw(fileSignature);
    return std::move(writer).bytes();
}

// Builds a file from records that are already serialised, copying them unparsed and in the given
// order. The count is taken from the list, and the frame is the same as in serialized().
std::vector<std::uint8_t> MappingFile::assembled(const std::vector<std::uint8_t>& header,
                                                 const std::vector<std::span<const std::uint8_t>>& records) {
    std::size_t size = frameSize(header);
    for (const auto& record : records) size += record.size();
    ByteWriter writer(size);
    TaggedFile::writeOpening(writer, header, records.size());
    for (const auto& record : records) writer.raw(record);
    writer.raw(fileSignature);
    return std::move(writer).bytes();
}

bool MappingFile::looksLike(std::span<const std::uint8_t> data) noexcept {
    constexpr std::array<std::uint8_t, openingLength> opening{0xEF, 0xBE, 0xAD, 0xDE, 0x01, 0x00, 0x01};
    // The length is tested first, because std::equal would otherwise read past the end of short
    // data. A match covers the opening only; the rest may still fail to parse.
    return data.size() >= opening.size() && std::equal(opening.begin(), opening.end(), data.begin());
}

MappingFileRecords::MappingFileRecords(std::span<const std::uint8_t> data) {
    // The frame around the records (signatures, header, count) is written back
    // as it was read, and no text reaches past the zero byte that ends it, so
    // the file serialises back to its bytes exactly when every record does.
    header = readFile(data, [&](MappingFile::Device&& device, std::size_t offset, std::size_t size) {
        // Has to run before the name is moved out below, since serialising needs it. After the
        // first mismatch the remaining records are still listed but no longer compared.
        if (roundTrips && !std::ranges::equal(device.serialized(), data.subspan(offset, size))) roundTrips = false;
        // Offset and size refer to the data passed in, so a caller can cut the untouched bytes
        // from it and give them to assembled().
        records.push_back({std::move(device.name), device.isCleared(), offset, size});
    });
}
