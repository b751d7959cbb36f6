/*
 * Checks how a machine-info file and the system's host name combine into one display name: each
 * case rewrites the same temporary file and expects either its pretty name or, where that is
 * missing or empty, the answer of gethostname.
 */
#include "platform/HostName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

struct Case {
    const char* machineInfo;
    const char* expected;  // nullptr: the plain host name
};

TEST(HostName, PrefersThePrettyNameOfMachineInfo) {
    const auto file = std::filesystem::temp_directory_path() / ("machine-info-" + std::to_string(getpid()));
    // One byte is held back below, so the zeroed array stays terminated even if a long name is
    // cut.
    char plain[256] = {};
    gethostname(plain, sizeof plain - 1);
    const Case cases[] = {
        {"PRETTY_HOSTNAME=Studio\n", "Studio"},
        {"CHASSIS=laptop\nPRETTY_HOSTNAME=\"Anna’s \\\"Mac\\\"\"\n", "Anna’s \"Mac\""},
        {"PRETTY_HOSTNAME='a \\ b'\n", "a \\ b"},
        {"PRETTY_HOSTNAME=\"Cafe\xCC\x81\"\n", "Café"},  // brought to NFC
        {"CHASSIS=desktop\n", nullptr},
        {"PRETTY_HOSTNAME=\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machineInfo);
        std::ofstream(file) << c.machineInfo;
        EXPECT_EQ(Platform::localizedHostName(file), c.expected ? c.expected : plain);
    }
    std::filesystem::remove(file);
    EXPECT_EQ(Platform::localizedHostName(file), plain);
}

}  // namespace
