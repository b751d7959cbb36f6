// Reading a Pad's hello line of 4 KB with hundreds of keys the bridge does
// not read, beside only checking that the line is JSON (the least any reader
// must do with it).
#include "sync/BridgeServer.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

std::string crowdedHello() {
    std::string line = R"({"type":"hello","route":"usb","app":"2.0")";
    for (int i = 0; line.size() < 4000; ++i) line += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
    return line + "}";
}

void HelloWithManyKeys(benchmark::State& state) {
    const std::string line = crowdedHello();
    Bench::sideBySide(
        state, [&] { benchmark::DoNotOptimize(BridgeServer::hello(line)); },
        [&] { benchmark::DoNotOptimize(nlohmann::json::accept(line)); });
}

BENCHMARK(HelloWithManyKeys)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
