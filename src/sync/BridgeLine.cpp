/*
 * Decodes a line's type and version through one shared readHeader, so that a raw line and an
 * already parsed value follow the same rules.
 */
#include "sync/BridgeLine.h"

#include "sync/JsonLine.h"

namespace {

LineHeader readHeader(const JsonLine::Json& json) {
    return LineHeader{
        .type = JsonLine::optionalField(json, "type", JsonLine::text),
        .version = JsonLine::optionalField(json, "version", JsonLine::integer),
    };
}

}  // namespace

std::optional<LineHeader> LineHeader::decode(std::string_view line) {
    return JsonLine::decodeLine<LineHeader>(line, readHeader);
}

std::optional<LineHeader> LineHeader::fromJson(const JsonLine::Json& value) {
    return JsonLine::decodeValue<LineHeader>(value, readHeader);
}
