// Writes the SoundSwitch project the idle benchmark's application follows,
// as a user's would be after the setup: the project files of a venue of 200
// fixtures and, in `recordable`, a mappings file with Ostrel Pad's mappings
// installed for the iPad over USB-C.
//   idle_project FOLDER
#include "mappings/MappingFile.h"
#include "mappings/MappingInstaller.h"
#include "sync/ProjectFixture.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: idle_project FOLDER\n", stderr);
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        Fixture::writeProject(folder, 200);
        MappingFile mappings;
        mappings.header = {0x01, 0x00, 0x01};
        mappings.devices.push_back({"iPad", 1, {0, 0, 0, 0}, MappingInstaller::ostrelPadMappings(), 0});
        Fixture::write(folder / "recordable" / "3c8b2a1d7e4f5a6b9c0d1e2f3a4b5c6d.dat", mappings.serialized());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "idle_project: %s\n", error.what());
        return 1;
    }
}
