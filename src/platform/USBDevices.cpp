#include "platform/USBDevices.h"

#include "system/Numbers.h"

#include <libudev.h>

#include <memory>
#include <string_view>

namespace Platform {
namespace {

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// idVendor is four hexadecimal digits ("05ac").
std::optional<int> hexNumber(const char* text) {
    if (text == nullptr) return std::nullopt;
    return System::parseNumber<int>(text, 16);
}

}  // namespace

namespace USBDevices {

std::vector<USBDevice> list() {
    std::vector<USBDevice> devices;
    const UdevPtr<udev> context(udev_new());
    if (!context) return devices;
    const UdevPtr<udev_enumerate> enumerate(udev_enumerate_new(context.get()));
    if (!enumerate) return devices;
    if (udev_enumerate_add_match_subsystem(enumerate.get(), "usb") < 0 ||
        udev_enumerate_add_match_property(enumerate.get(), "DEVTYPE", "usb_device") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
        return devices;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        const UdevPtr<udev_device> device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (!device) continue;
        USBDevice found;
        found.vendorId = hexNumber(udev_device_get_sysattr_value(device.get(), "idVendor"));
        if (const char* product = udev_device_get_sysattr_value(device.get(), "product")) found.productName = product;
        devices.push_back(std::move(found));
    }
    return devices;
}

}  // namespace USBDevices
}  // namespace Platform
