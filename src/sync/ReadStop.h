#pragma once

#include <exception>
#include <stop_token>

// A project read can take seconds on a huge or crafted project, and it runs
// on the server's thread: when the server stops, the read ends at its next
// check instead of holding the stop (or the application's quit) until it is
// done. A stopped read is no failure: it is thrown as its own type, which no
// reader catches, and the follower drops it without a trace.
class ReadStopped : public std::exception {
public:
    const char* what() const noexcept override { return "project read stopped"; }
};

namespace ReadStop {

// Ends the read (throws ReadStopped) once its stop was asked for. A default
// token, which never stops, costs one test of a null pointer and a live one
// an atomic load, so a long loop over a file can check once per step of real
// work (a candidate record, a match), or once per block of plain bytes.
inline void check(const std::stop_token& stop) {
    if (stop.stop_requested()) throw ReadStopped();
}

}  // namespace ReadStop
