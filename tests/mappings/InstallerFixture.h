#pragma once

// Temp-folder projects, a scripted SoundSwitch and a fixed clock for the
// installer's tests. HOME and the XDG folders point into the temp folder.

#include "mappings/MappingFile.h"
#include "mappings/MappingInstaller.h"
#include "mappings/SoundSwitchName.h"
#include "platform/TestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace InstallerTesting {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Mapping = MappingFile::Mapping;
using Device = MappingFile::Device;

// soundSwitchIsRunning() answers from a script, one answer per call, then
// false. `during` runs at each call, with its number: a test's way to change
// the project between the steps of an install or a restore.
class ScriptedProcesses : public Platform::SoundSwitchProcesses {
public:
    mutable std::deque<bool> answers;
    mutable int calls = 0;
    std::function<void(int)> during;

    std::optional<Platform::RunningApplication> runningSoundSwitch() const override { return std::nullopt; }
    bool soundSwitchIsRunning() const override {
        ++calls;
        if (during) during(calls);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool terminate(const Platform::RunningApplication&) const override { return false; }
    bool hasEnded(const Platform::RunningApplication&) const override { return true; }
};

inline std::string control(const std::string& name) { return std::string(SoundSwitchName::prefix) + name; }

inline MappingFile mappingsFile(std::vector<Device> devices) {
    MappingFile file;
    file.header = {0x01, 0x00, 0x01};
    file.devices = std::move(devices);
    return file;
}

inline Device device(std::string name, std::vector<Mapping> mappings) {
    return Device{std::move(name), 1, {0, 0, 0, 0}, std::move(mappings), 0};
}

inline Device installed(std::string name) { return device(std::move(name), MappingInstaller::ostrelPadMappings()); }

// A valid mappings file of about `size` bytes: a record of 5000 mappings over
// and over, and a last one named "USB" with none.
inline Bytes largeMappingsFile(std::size_t size) {
    const std::vector<Mapping> installed = MappingInstaller::ostrelPadMappings();
    Device controller = device("Controller", {});
    for (int i = 0; i < 5000; ++i) {
        Mapping mapping = installed[static_cast<std::size_t>(i) % installed.size()];
        mapping.address = {static_cast<std::uint8_t>(i & 1), static_cast<std::uint8_t>(i % 128),
                           static_cast<std::uint8_t>(i / 128 % 16)};
        controller.mappings.push_back(mapping);
    }
    const Bytes record = controller.serialized(), last = device("USB", {}).serialized();
    std::vector<std::span<const std::uint8_t>> records(size / record.size(), record);
    records.push_back(last);
    return MappingFile::assembled({0x01, 0x00, 0x01}, records);
}

inline Bytes readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const fs::path& file, const Bytes& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder)) result.insert(entry.path().filename().string());
    return result;
}

// The mappings file every test project holds, beside a settings file.
inline constexpr const char* kMappingsName = "3c8b2a1d7e4f5a6b9c0d1e2f3a4b5c6d.dat";

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "home");
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
        setTimeZone("UTC0");
    }
    static void setTimeZone(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

    MappingInstaller::Environment env() const {
        return {processes, root / "backups", [this] { return now; }};
    }

    // A project folder whose recordable holds the mappings file and a settings file.
    fs::path makeProject(const std::string& name, const MappingFile& file, mode_t mode = 0644) {
        const fs::path project = root / "shows" / name;
        writeBytes(project / "recordable" / kMappingsName, file.serialized());
        ::chmod((project / "recordable" / kMappingsName).c_str(), mode);
        writeBytes(project / "recordable" / "f87a4dfc2a52298e7e4f71fa8a89395a.dat", {0xEF, 0xBE, 0xAD, 0xDE, 0x02});
        return project;
    }

    static fs::path mappingsOf(const fs::path& project) { return project / "recordable" / kMappingsName; }

    TestTempFolder temp{"installer"};
    const fs::path root = temp.path();
    std::shared_ptr<ScriptedProcesses> processes = std::make_shared<ScriptedProcesses>();
    // 2025-03-14 21:05:09.250 UTC
    std::chrono::system_clock::time_point now =
        std::chrono::system_clock::from_time_t(1741986309) + std::chrono::milliseconds(250);
};

}  // namespace InstallerTesting
