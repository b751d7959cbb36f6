// Runs under umockdev-wrapper: libudev reads the mock sysfs built here.
#include "app/MIDIWatch.h"

#include <gtest/gtest.h>
#include <umockdev.h>

namespace {

// A hub with an iPad (and its MIDI interface), an iPhone, a non-Apple device
// named like an iPad, a lower-case "ipad", and a second iPad of the same model.
const char* const bus = R"(P: /devices/pci0000:00/0000:00:14.0/usb1
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=1d6b
A: product=xHCI Host Controller

P: /devices/pci0000:00/0000:00:14.0/usb1/1-1
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=05ac
A: product=iPad Pro

P: /devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0
E: SUBSYSTEM=usb
E: DEVTYPE=usb_interface
A: idVendor=05ac
A: product=iPad interface

P: /devices/pci0000:00/0000:00:14.0/usb1/1-2
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=05ac
A: product=iPhone

P: /devices/pci0000:00/0000:00:14.0/usb1/1-3
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=1234
A: product=iPad Stand

P: /devices/pci0000:00/0000:00:14.0/usb1/1-4
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=05AC
A: product=ipad

P: /devices/pci0000:00/0000:00:14.0/usb1/1-5
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=05ac
A: product=iPad Pro

P: /devices/pci0000:00/0000:00:14.0/usb1/1-6
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=apple
A: product=iPad Fake
)";

class USBIPads : public ::testing::Test {
protected:
    void SetUp() override {
        testbed_ = umockdev_testbed_new();  // the check below only answers once a testbed exists
        ASSERT_TRUE(umockdev_in_mock_environment()) << "run this program under umockdev-wrapper";
    }
    void TearDown() override {
        if (testbed_ != nullptr) g_object_unref(testbed_);
    }
    void addDevices(const char* description) {
        GError* error = nullptr;
        const bool added = umockdev_testbed_add_from_string(testbed_, description, &error);
        ASSERT_TRUE(added) << (error != nullptr ? error->message : "");
    }
    UMockdevTestbed* testbed_ = nullptr;
};

TEST_F(USBIPads, ListsAppleDevicesNamedIPadInBusOrderWithDuplicates) {
    addDevices(bus);
    const std::vector<Platform::USBDevice> devices = Platform::USBDevices::list();
    ASSERT_EQ(devices.size(), 7u) << "USB devices only, not their interfaces";
    EXPECT_EQ(devices[1].vendorId, 0x05AC);
    EXPECT_EQ(devices[1].productName, "iPad Pro");
    EXPECT_EQ(devices[6].vendorId, std::nullopt) << "a vendor that is no number";

    MIDIWatch watch(MIDIWatch::Services::live());
    EXPECT_EQ(watch.usbIPads(), (std::vector<std::string>{"iPad Pro", "iPad Pro"}));
}

TEST_F(USBIPads, NoDevicesGiveAnEmptyList) {
    EXPECT_TRUE(Platform::USBDevices::list().empty());
    EXPECT_TRUE(MIDIWatch(MIDIWatch::Services::live()).usbIPads().empty());
}

}  // namespace
