#pragma once

#include <optional>
#include <string>
#include <vector>

// One USB device (not an interface of one), as the system describes it.
struct UsbDevice {
    std::optional<int> vendorId;             // absent when the system gives no readable vendor
    std::optional<std::string> productName;  // the product string, as the device reports it
};

namespace UsbDevices {

// Every USB device the system knows, in the system's order; empty when the
// device list cannot be read.
std::vector<UsbDevice> list();

}  // namespace UsbDevices
