#include "sync/BridgeLine.h"

#include "sync/JsonLine.h"

std::optional<LineHeader> LineHeader::decode(std::string_view line) {
    return JsonLine::decodeLine<LineHeader>(line, [](const JsonLine::Json& json) {
        return LineHeader{
            .type = JsonLine::optionalField(json, "type", JsonLine::text),
            .version = JsonLine::optionalField(json, "version", JsonLine::integer),
        };
    });
}
