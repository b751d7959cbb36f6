// Downloading a 150 MiB release image from a loopback server: the updater's
// transfer (streamed to a file, progress throttled) beside curl fetching the
// same bytes from the same server in the same run. Besides the time, the
// updater's run reports how far its resident memory grew while it ran.

#include "system/ProcessHandle.h"
#include "update/UpdaterRules.h"
#include "update/UpdaterTransfer.h"

#include "support/ResidentMemory.h"
#include "update/LoopbackHttpServer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <fstream>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 157,286,400 bytes. The image is written in whole blocks of 65,536 words, 512 KiB each, so this
// must stay a multiple of that: 300 blocks fit exactly. Any other size would make the file longer
// than this and fail both size checks.
constexpr std::int64_t imageSize = 150LL * 1024 * 1024;

// The process id in the folder name keeps two runs at the same time apart.
struct Setup {
    fs::path folder = fs::temp_directory_path() / ("ostrel-download-bench-" + std::to_string(getpid()));
    fs::path image = folder / "image.tar";
    std::unique_ptr<UpdateTest::LoopbackHttpServer> server;

    Setup() {
        // Qt keeps references to argc and argv, so they must live as long as the application.
        // Being static and finished before this constructor ends, the application also outlives
        // the server.
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
        fs::create_directories(folder);
        std::ofstream out(image, std::ios::binary);
        // The fixed seed gives the same bytes on every run.
        std::mt19937_64 random(7);
        std::vector<std::uint64_t> block(1 << 16);
        for (std::int64_t written = 0; written < imageSize; written += static_cast<std::int64_t>(block.size() * 8)) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
        // Closing flushes the last bytes before the server is given the file.
        out.close();
        server = std::make_unique<UpdateTest::LoopbackHttpServer>();
        UpdateTest::LoopbackHttpServer::Response response;
        response.file = image;
        server->set("/image.tar", response);
    }
    ~Setup() {
        // The server goes before the file it serves.
        server.reset();
        fs::remove_all(folder);
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

void BM_UpdaterDownload(benchmark::State& state) {
    // This comes before the network manager, which needs the application that the first call
    // creates. It also keeps writing the image out of the timed loop.
    Setup& s = setup();
    QNetworkAccessManager network;
    UpdaterTransfer::Waits waits;
    std::int64_t growth = 0;
    for (auto _ : state) {
        const fs::path file = s.folder / "updater.dmg";
        // A file left by an earlier repetition could otherwise pass the size check.
        fs::remove(file);
        const std::int64_t before = TestSupport::ResidentMemory::now();
        TestSupport::ResidentMemory::resetPeak();
        bool done = false;
        std::string error;
        UpdaterRules::ProgressReports reports;
        int reported = 0;
        // The coroutine reaches its captures through this lambda object, so the lambda stays a
        // named local until done is set.
        const auto run = [&]() -> QCoro::Task<> {
            const UpdaterTransfer::Request request{
                s.server->url("/image.tar"), *Origin::of(s.server->url("/")), "Ostrel Bridge/1.0", {}};
            const UpdaterTransfer::Progress progress = [&](std::int64_t written, std::int64_t expected) {
                if (reports.next(written, expected)) ++reported;
            };
            const std::shared_ptr<UpdaterTransfer::Cancellation> cancellation;
            try {
                co_await UpdaterTransfer::download(network, waits, request, file, imageSize, progress, cancellation);
            } catch (const std::exception& e) {
                // The error is kept as text so that done is still set; otherwise the wait below
                // would never end.
                error = e.what();
            }
            done = true;
        };
        // Runs to the first suspension; the event loop below then resumes it.
        run();
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        growth = TestSupport::ResidentMemory::peak() - before;
        // The error is tested first, because file_size throws when the file is missing.
        if (!error.empty() || static_cast<std::int64_t>(fs::file_size(file)) != imageSize) {
            state.SkipWithError(("download failed: " + error).c_str());
            break;
        }
        state.counters["reports"] = reported;
    }
    state.counters["rss_growth_MiB"] = static_cast<double>(growth) / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * imageSize);
}

void BM_CurlDownload(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        const fs::path file = s.folder / "curl.dmg";
        fs::remove(file);
        // With -f an HTTP error gives a failing exit status. Starting the process counts in curl's
        // time.
        System::ProcessHandle curl = System::ProcessHandle::spawn(
            "/usr/bin/curl", {"curl", "-s", "-f", "-o", file.string(), s.server->url("/image.tar")});
        int status = 0;
        waitpid(curl.pid(), &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            static_cast<std::int64_t>(fs::file_size(file)) != imageSize) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * imageSize);
}

// Wall-clock time, since much of the work is waiting, and curl's own work happens in another
// process.
BENCHMARK(BM_UpdaterDownload)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlDownload)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
