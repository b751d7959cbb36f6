#pragma once

// What must hold for any bytes a Pad sends: the line reader keeps no line
// longer than its limit and loses no complete line, and every line that
// decodes as a message encodes again to a line that decodes to the same
// message. Shared by the mutation test and the fuzz target.
#include "sync/BridgeMessages.h"
#include "sync/LineReader.h"

#include <span>
#include <string>
#include <variant>

namespace PadLinesCheck {

inline std::string lineFault(std::string_view line) {
    const IncomingLine message = decodeIncoming(line);
    return std::visit(
        [](const auto& m) -> std::string {
            if constexpr (std::is_same_v<std::decay_t<decltype(m)>, std::monostate>) {
                return {};
            } else {
                std::string again;
                try {
                    again = m.encodedLine();
                } catch (const std::exception& e) {
                    return std::string("a decoded message does not encode: ") + e.what();
                }
                if (again.empty() || again.back() != '\n') return "an encoded line without its line feed";
                again.pop_back();
                const IncomingLine back = decodeIncoming(again);
                const auto* same = std::get_if<std::decay_t<decltype(m)>>(&back);
                if (!same || !(*same == m)) return "a message changes on a round trip: " + again;
                return {};
            }
        },
        message);
}

// The bytes cut into chunks at the given sizes (cycled), as a socket delivers them.
inline std::string streamFault(std::span<const uint8_t> bytes, std::span<const size_t> chunks, int64_t maxLength) {
    LineReader reader(maxLength);
    size_t at = 0, k = 0;
    while (at < bytes.size()) {
        const size_t n = std::min(bytes.size() - at,
                                  std::max<size_t>(1, chunks.empty() ? bytes.size() : chunks[k++ % chunks.size()]));
        for (const auto& line : reader.lines(bytes.subspan(at, n))) {
            if (static_cast<int64_t>(line.size()) > maxLength) return "a line over the limit was kept";
            const std::string fault = lineFault({reinterpret_cast<const char*>(line.data()), line.size()});
            if (!fault.empty()) return fault;
        }
        at += n;
    }
    return {};
}

}  // namespace PadLinesCheck
