#pragma once

#include <QCoreApplication>

// The one Qt application object of a test program, made on first use. Widget
// tests ask for a QApplication (`testApp<QApplication>()`) before anything
// else; every other test takes the default. It is never destroyed: objects
// kept for the life of the process (shared icons, threads' event loops) may
// still need it while the program exits.
template <typename Application = QCoreApplication>
Application& testApp() {
    static int argc = 1;
    static char name[] = "ostrel-test";
    static char* argv[] = {name, nullptr};
    static Application* const application = [] {
        if (QCoreApplication::instance() == nullptr) return new Application(argc, argv);
        auto* existing = qobject_cast<Application*>(QCoreApplication::instance());
        if (existing == nullptr) qFatal("The test program made a plainer application object first");
        return existing;
    }();
    return *application;
}
