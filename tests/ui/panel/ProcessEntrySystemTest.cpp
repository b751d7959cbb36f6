#include "support/TestApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A start as the relaunch helper with a command line it refuses ends with
// status 2 before anything of the application exists: no display is needed
// and no preference or other file is written.
TEST(ProcessEntry, RefusedHelperCommandLineExitsWithTwoAndTouchesNothing) {
    testApp();

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char* folder : {"home", "config", "data", "cache"}) ASSERT_TRUE(QDir(home.path()).mkdir(folder));

    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("HOME", home.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));

    const QList<QStringList> commandLines{
        {"--update-helper"},
        {"--update-helper", "not-a-pid", "/nowhere/Ostrel Bridge.app", "/nowhere/staged.app", "1.0", "1.1", "token"},
    };
    for (const QStringList& arguments : commandLines) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(OSTREL_BRIDGE_EXECUTABLE, arguments);
        ASSERT_TRUE(process.waitForFinished(30'000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2) << arguments.join(' ').toStdString();
    }
    for (const char* folder : {"home", "config", "data", "cache"}) {
        EXPECT_TRUE(QDir(home.filePath(folder)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << folder;
    }
}

// One copy per user: a second start hands over to the running copy and ends
// with status 0 while the first keeps running; a lock left by a copy that was
// killed does not stop the next start.
TEST(ProcessEntry, ASecondStartHandsOverToTheFirstAndAKilledCopyLeavesNoLockBehind) {
    testApp();

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char* folder : {"home", "config", "data", "cache", "runtime"})
        ASSERT_TRUE(QDir(home.path()).mkdir(folder));
    ASSERT_TRUE(QFile::setPermissions(home.filePath("runtime"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));

    // Starts a copy and waits until it answers later starts, so that the
    // order of the starts is known.
    const QString socket = home.filePath("runtime/ostrel-bridge.socket");
    const auto startRunning = [&](QProcess& process) {
        QFile::remove(socket);
        process.setProcessEnvironment(environment);
        process.start(OSTREL_BRIDGE_EXECUTABLE, QStringList{});
        ASSERT_TRUE(process.waitForStarted(30'000));
        for (int wait = 0; wait < 300 && !QFileInfo::exists(socket); ++wait) QThread::msleep(100);
        ASSERT_TRUE(QFileInfo::exists(socket));
    };
    // Another start, run to its end; its exit code.
    const auto startAgain = [&] {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(OSTREL_BRIDGE_EXECUTABLE, QStringList{});
        EXPECT_TRUE(process.waitForFinished(30'000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return process.exitCode();
    };

    QProcess first;
    startRunning(first);
    EXPECT_EQ(startAgain(), 0);
    EXPECT_EQ(startAgain(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    ASSERT_TRUE(first.waitForFinished(30'000));
    ASSERT_TRUE(QFileInfo::exists(home.filePath("runtime/ostrel-bridge.lock")));

    // The new copy takes the stale lock and is the one that answers.
    QProcess next;
    startRunning(next);
    EXPECT_EQ(startAgain(), 0);
    QThread::msleep(200);
    EXPECT_EQ(next.state(), QProcess::Running);
    next.kill();
    next.waitForFinished(30'000);
}

}  // namespace
