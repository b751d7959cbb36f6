#pragma once

// The frame shared by SoundSwitch's mappings and settings files: signature,
// header, a counted list, closing signature, nothing after it.

#include "mappings/ByteCodec.h"
#include "mappings/SoundSwitchName.h"

#include <string>

namespace TaggedFile {

inline std::vector<std::uint8_t> readOpening(ByteReader& reader) {
    reader.expect(fileSignature, "signature");
    return readHeader(reader);
}

// A count of `what` between 0 and `maximum`, read with `read`.
template <typename Read>
std::int64_t readPlausible(ByteReader& reader, Read read, std::int64_t maximum, const char* what) {
    const std::int64_t n = (reader.*read)();
    if (n < 0 || n > maximum) throw reader.fail(std::string("implausible ") + what);
    return n;
}

// A control name, checked where it is stored (see ByteReader::string(std::string&)).
inline std::string_view readControlName(ByteReader& reader, std::string& repaired) {
    const std::string_view name = reader.string(repaired);
    if (!name.starts_with(SoundSwitchName::prefix)) [[unlikely]]
        ByteReader::failAt(reader.position(), "unexpected control name");
    return name;
}

inline void readClosing(ByteReader& reader) {
    reader.expect(fileSignature, "closing signature");
    if (!reader.isAtEnd()) throw reader.fail("data after the closing signature");
}

inline void writeOpening(ByteWriter& writer, const std::vector<std::uint8_t>& header, std::size_t count) {
    writer.raw(fileSignature);
    writer.raw(header);
    writer.count(static_cast<std::int64_t>(count));
}

}  // namespace TaggedFile
