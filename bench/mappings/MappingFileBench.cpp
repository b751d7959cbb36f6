// Parsing and serialising a large mappings file: 20 devices, each with Ostrel
// Pad's 311 mappings.
#include "mappings/MIDIMap.h"
#include "mappings/MappingFile.h"
#include "mappings/SoundSwitchName.h"

#include <benchmark/benchmark.h>

namespace {

std::vector<std::uint8_t> largeFile() {
    std::vector<MappingFile::Mapping> mappings;
    for (const auto& m : MIDIMap::soundSwitchMappings()) {
        const bool isNote = m.message.kind == SoundSwitchMapping::Message::Kind::note;
        mappings.push_back(
            {{static_cast<std::uint8_t>(isNote ? 0 : 1), m.message.number, static_cast<std::uint8_t>(m.channel - 1)},
             std::string(SoundSwitchName::prefix) + m.control,
             static_cast<std::uint8_t>(isNote ? 1 : 0)});
    }
    MappingFile file;
    file.header = {0x01, 0x00, 0x01};
    for (int i = 0; i < 20; ++i) {
        file.devices.push_back({.name = "Ostrel Pad " + std::to_string(i + 1), .mappings = mappings});
    }
    return file.serialized();
}

void parse(benchmark::State& state) {
    const auto data = largeFile();
    for (auto _ : state) benchmark::DoNotOptimize(MappingFile(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void serialise(benchmark::State& state) {
    const MappingFile file(largeFile());
    for (auto _ : state) benchmark::DoNotOptimize(file.serialized());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.serialized().size()));
}

// What the installer does with a project's file: parse, then serialise to
// check that it reproduces its input.
void parseAndSerialise(benchmark::State& state) {
    const auto data = largeFile();
    for (auto _ : state) benchmark::DoNotOptimize(MappingFile(data).serialized() == data);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["file bytes"] = static_cast<double>(data.size());
}

BENCHMARK(parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(serialise)->Unit(benchmark::kMicrosecond);
BENCHMARK(parseAndSerialise)->Unit(benchmark::kMicrosecond);

}  // namespace
