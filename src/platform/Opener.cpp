/*
 * Finds an application, starts it, and shows folders in the file manager. A located desktop entry
 * is preferred over a fixed executable path, and openApplication() decides by the path's extension
 * how to get a command from it, so either result can be passed on to it. Applications are started
 * detached, and what becomes of them later is not followed.
 */
#include "platform/Opener.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>
#include <QUrl>

#include <unistd.h>

namespace Platform {

namespace {

// The Exec line of a desktop entry's main group, as an argument list without
// field codes (%f, %U, …); "%%" stands for a percent sign. Empty when there is none.
QStringList desktopEntryCommand(const std::filesystem::path& entry) {
    QFile file(QString::fromStdString(entry.string()));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&file);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            // Other groups, such as those for desktop actions, can have Exec lines of their own,
            // so each header decides whether the lines below it count.
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || !line.startsWith(QStringLiteral("Exec="))) continue;
        QStringList arguments;
        for (const QString& argument : QProcess::splitCommand(line.mid(5))) {
            // Exec=player --gain 50%% %U gives player, --gain and 50%: the field code goes, and
            // the doubled sign shrinks to one. An argument that is just %% is two characters long
            // too, hence the exception.
            if (argument.size() == 2 && argument.startsWith(u'%') && argument != QStringLiteral("%%")) continue;
            arguments.append(QString(argument).replace(QStringLiteral("%%"), QStringLiteral("%")));
        }
        return arguments;
    }
    return {};
}

}  // namespace

std::optional<std::filesystem::path> DesktopOpener::soundSwitchApplication() const {
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                                 QStringLiteral("com.soundswitch.SoundSwitch.desktop"));
    if (!entry.isEmpty()) return std::filesystem::path(entry.toStdString());
    const std::filesystem::path executable = "/Applications/SoundSwitch.app/Contents/MacOS/SoundSwitch";
    if (::access(executable.c_str(), X_OK) == 0) return executable;
    return std::nullopt;
}

bool DesktopOpener::revealFolder(const std::filesystem::path& folder) {
    // Only a graphical session has a file manager to hand the folder to.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

std::optional<std::string> DesktopOpener::openApplication(const std::filesystem::path& application) {
    QStringList command;
    if (application.extension() == ".desktop") {
        command = desktopEntryCommand(application);
        if (command.isEmpty()) return "The application’s desktop entry has no command.";
    } else if (application.extension() == ".app") {
        // The program is looked for under the bundle's own name: Demo.app leads to
        // Demo.app/Contents/MacOS/Demo.
        command = {QString::fromStdString((application / "Contents/MacOS" / application.stem()).string())};
    } else {
        command = {QString::fromStdString(application.string())};
    }
    QProcess process;
    // takeFirst() needs at least one element: an empty list from a desktop entry has been turned
    // away above, and the other cases build a list of one.
    process.setProgram(command.takeFirst());
    process.setArguments(command);
    if (!process.startDetached()) return process.errorString().toStdString();
    return std::nullopt;
}

}  // namespace Platform
