// Parsing and serialising a large mappings file: 20 devices, each with Ostrel
// Pad's 311 mappings.
#include "mappings/MIDIMap.h"
#include "mappings/MappingFile.h"
#include "mappings/SoundSwitchName.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// The limit: a hand-written loop that trusts the layout, producing the same
// owned strings (device and control names) and writing them back into one
// buffer of the right size, then comparing with the input as the installer does.
namespace Plain {

struct Mapping {
    std::uint8_t address[3];
    std::string control;
    std::uint8_t flag;
};

// The fields that are only carried through: `first` and `reserved` stand before the mappings in
// the file, `last` after them. They are kept so that serialise can give back the same bytes.
struct Device {
    std::string name;
    std::int64_t first, last;
    std::uint8_t reserved[4];
    std::vector<Mapping> mappings;
};

// Holds neither the signature nor the tags, as serialise writes those from constants.
struct File {
    std::vector<std::uint8_t> header;
    std::vector<Device> devices;
};

// Steps over a 4-byte tag without looking at it and reads 8 bytes in the machine's own byte order,
// so `p` moves on by 12. memcpy is needed because the number can start at an odd address.
std::int64_t number(const std::uint8_t*& p) {
    std::int64_t v;
    std::memcpy(&v, p + 4, 8);
    p += 12;
    return v;
}

// The text ends at its zero byte, which strlen relies on. A name of 6 characters moves `p` on by 4
// + 6 + 1 = 11.
std::string text(const std::uint8_t*& p) {
    const char* begin = reinterpret_cast<const char*>(p + 4);
    std::string s(begin, std::strlen(begin));
    p += 4 + s.size() + 1;
    return s;
}

File parse(const std::vector<std::uint8_t>& data) {
    File file;
    // Starts behind the 4 signature bytes; the 3 header bytes that follow have no tag.
    const std::uint8_t* p = data.data() + 4;
    file.header.assign(p, p + 3);
    p += 3;
    const std::int64_t devices = number(p);
    file.devices.reserve(static_cast<std::size_t>(devices));
    for (std::int64_t d = 0; d < devices; ++d) {
        Device device;
        device.name = text(p);
        device.first = number(p);
        std::memcpy(device.reserved, p, 4);
        p += 4;
        const std::int64_t count = number(p);
        device.mappings.reserve(static_cast<std::size_t>(count));
        for (std::int64_t m = 0; m < count; ++m) {
            // Made in place in the reserved vector and filled there, so no finished mapping has to
            // be moved.
            Mapping& mapping = device.mappings.emplace_back();
            // 4 tag bytes, then the 3 address bytes, hence the step of 7. The flag after the
            // control name is a single byte without a tag.
            std::memcpy(mapping.address, p + 4, 3);
            p += 7;
            mapping.control = text(p);
            mapping.flag = *p++;
        }
        device.last = number(p);
        file.devices.push_back(std::move(device));
    }
    // The closing signature is left unread.
    return file;
}

// `size` must be exactly the encoded length, since `w` runs through the buffer without a check;
// callers pass the size of the input they parsed. A mapping takes 13 bytes plus its control name:
// 4 + 3 for the address, 4 + 1 around the name, 1 for the flag.
std::vector<std::uint8_t> serialise(const File& file, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    std::uint8_t* w = out.data();
    const auto put = [&](const void* from, std::size_t n) {
        std::memcpy(w, from, n);
        w += n;
    };
    const auto tag = [&](std::uint8_t type) {
        const std::uint8_t t[4] = {type, 0x03, 0x38, 0x01};
        put(t, 4);
    };
    const auto num = [&](std::uint8_t type, std::int64_t v) {
        tag(type);
        put(&v, 8);
    };
    const auto str = [&](const std::string& s) {
        tag(0x05);
        // One byte more than the size, to write the closing zero that text() looks for.
        put(s.c_str(), s.size() + 1);
    };
    const std::uint8_t signature[4] = {0xEF, 0xBE, 0xAD, 0xDE};
    put(signature, 4);
    put(file.header.data(), file.header.size());
    // The device count has a type byte of its own, 0x08; the other numbers use 0x06. parse skips
    // both alike, so only the comparison with the input would show a mix-up.
    num(0x08, static_cast<std::int64_t>(file.devices.size()));
    for (const Device& device : file.devices) {
        str(device.name);
        num(0x06, device.first);
        put(device.reserved, 4);
        num(0x06, static_cast<std::int64_t>(device.mappings.size()));
        for (const Mapping& m : device.mappings) {
            tag(0x07);
            put(m.address, 3);
            str(m.control);
            put(&m.flag, 1);
        }
        num(0x06, device.last);
    }
    put(signature, 4);
    return out;
}

}  // namespace Plain

std::vector<std::uint8_t> largeFile() {
    std::vector<MappingFile::Mapping> mappings;
    for (const auto& m : MIDIMap::soundSwitchMappings()) {
        const bool isNote = m.message.kind == SoundSwitchMapping::Message::Kind::note;
        // Notes get 0 as first address byte and flag 1, everything else 1 and 0. Channels count
        // from 1 in the map and from 0 in the file, so channel 1 is stored as 0.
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
    // Parsed before the loop, so that only the writing is timed.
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

// Parse and serialise beside the hand-written limit, in one run.
void parseAndSerialiseBesideLimit(benchmark::State& state) {
    const auto data = largeFile();
    // Checked once before timing: a limit that gave other bytes would not be doing the same work,
    // and the ratio would mean nothing.
    if (Plain::serialise(Plain::parse(data), data.size()) != data) {
        state.SkipWithError("the hand-written loop does not reproduce the file");
        return;
    }
    Bench::sideBySide(
        state, [&] { benchmark::DoNotOptimize(MappingFile(data).serialized() == data); },
        [&] { benchmark::DoNotOptimize(Plain::serialise(Plain::parse(data), data.size()) == data); });
}

// Each half alone beside its hand-written counterpart, to tell where time goes.
void parseBesideLimit(benchmark::State& state) {
    const auto data = largeFile();
    Bench::sideBySide(
        state, [&] { benchmark::DoNotOptimize(MappingFile(data)); },
        [&] { benchmark::DoNotOptimize(Plain::parse(data)); });
}

void serialiseBesideLimit(benchmark::State& state) {
    const auto data = largeFile();
    const MappingFile file(data);
    // Both sides get their parsed form ahead of the loop, which leaves only the writing to
    // compare.
    const Plain::File plain = Plain::parse(data);
    Bench::sideBySide(
        state, [&] { benchmark::DoNotOptimize(file.serialized()); },
        [&] { benchmark::DoNotOptimize(Plain::serialise(plain, data.size())); });
}

// sideBySide sets each iteration's time itself, to the project's part. Without UseManualTime the
// reported time would take in the limit's run too.
BENCHMARK(parseAndSerialiseBesideLimit)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(parseBesideLimit)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(serialiseBesideLimit)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(serialise)->Unit(benchmark::kMicrosecond);
BENCHMARK(parseAndSerialise)->Unit(benchmark::kMicrosecond);

}  // namespace
