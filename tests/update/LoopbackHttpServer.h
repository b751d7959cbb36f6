#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QThread;

namespace UpdateTest {

// A small HTTP/1.1 server on 127.0.0.1 with a thread of its own, for the
// updater's tests and benchmark: each path answers with a fixed response, the
// connection closing after it.
class LoopbackHttpServer {
public:
    struct Response {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Served instead of `body`, read in pieces (large images).
        std::optional<std::filesystem::path> file;
        // The announced length; by default the body's. -1: none (the end of the
        // body is the end of the connection).
        std::optional<std::int64_t> contentLength;
        // Sends only this many body bytes, then keeps the connection open, silent.
        std::optional<std::int64_t> stallAfter;
        // Sends the body this many bytes at a time, a piece every `trickleMilliseconds`.
        std::int64_t trickleBytes = 0;
        int trickleMilliseconds = 0;
        // Waits this long before answering at all.
        int delayMilliseconds = 0;
    };

    struct Received {
        std::string path;
        std::map<std::string, std::string> headers;  // names lower-cased
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" + path
    std::string url(const std::string& path) const;
    void set(const std::string& path, Response response);
    std::vector<Received> received() const;

    struct Shared {
        std::mutex mutex;
        std::map<std::string, Response> routes;
        std::vector<Received> received;
    };

private:
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QThread> thread_;
    std::uint16_t port_ = 0;
};

}  // namespace UpdateTest
