/*
 * Takes the pretty name from machine-info and falls back to gethostname when that yields nothing,
 * be it for a missing file, a missing key or an empty value.
 */
#include "platform/HostName.h"

#include "platform/Text.h"

#include <fstream>

#include <limits.h>
#include <unistd.h>

namespace Platform {

namespace {

// machine-info values follow shell quoting: "…" with backslash escapes, '…' verbatim.
std::string unquoted(const std::string& value) {
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') return value.substr(1, value.size() - 2);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return value;
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        // The second bound keeps the closing quote from counting as escaped: "a\"b" gives a"b,
        // while in "a\" the backslash stays.
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

std::string prettyHostName(const std::filesystem::path& machineInfo) {
    std::ifstream in(machineInfo);
    const std::string key = "PRETTY_HOSTNAME=";
    std::string line;
    std::string name;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) name = unquoted(line.substr(key.size()));
    }
    return name;
}

}  // namespace

std::string localizedHostName(const std::filesystem::path& machineInfo) {
    std::string name = prettyHostName(machineInfo);
    if (name.empty()) {
        char buffer[HOST_NAME_MAX + 1] = {};
        // One byte less than the buffer is offered, so the last zero stays and ends even a cut-off
        // name.
        if (gethostname(buffer, sizeof buffer - 1) == 0) name = buffer;
    }
    return Text::nfc(Text::repairedUtf8(name));
}

}  // namespace Platform
