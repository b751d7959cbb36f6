#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Platform {

// One USB device (not an interface of one), as the system describes it.
struct USBDevice {
    std::optional<int> vendorId;             // absent when the system gives no readable vendor
    std::optional<std::string> productName;  // the product string, as the device reports it
};

namespace USBDevices {

// Every USB device the system knows, in the system's order; empty when the
// device list cannot be read.
std::vector<USBDevice> list();

}  // namespace USBDevices

}  // namespace Platform
