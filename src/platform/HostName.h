#pragma once

#include <filesystem>
#include <string>

namespace Platform {

// The name people know this computer by: the pretty host name from
// machine-info when one is set, else the host name; empty when there is none.
std::string localizedHostName(const std::filesystem::path& machineInfo = "/etc/machine-info");

}  // namespace Platform
