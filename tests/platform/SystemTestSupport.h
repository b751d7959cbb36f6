#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

// A system test whose peer (daemon, program) is missing skips on a developer's
// machine and fails under CI, where every peer must be there.
#define OSTREL_REQUIRE_PEER(present, what)                                      \
    do {                                                                       \
        if (!(present)) {                                                      \
            if (std::getenv("CI") != nullptr) FAIL() << (what) << " is missing"; \
            GTEST_SKIP() << (what) << " is missing";                           \
        }                                                                      \
    } while (false)

// The one application object of a test program.
inline QCoreApplication& testApp() {
    static int argc = 1;
    static char name[] = "ostrel-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs this thread's events until `done` holds or the time is up.
template <typename Predicate>
bool runUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    testApp();
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
