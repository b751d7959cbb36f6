#include "platform/Opener.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

namespace Platform {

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

}  // namespace Platform
