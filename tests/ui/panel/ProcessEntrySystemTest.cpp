#include "support/TestApplication.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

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

}  // namespace
