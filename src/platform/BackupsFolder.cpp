/*
 * Builds the path below Qt's generic data location without touching the disk, asking Qt again on
 * each call.
 */
#include "platform/BackupsFolder.h"

#include <QStandardPaths>
#include <QString>

namespace Platform {

std::filesystem::path backupsRoot() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(data.toStdString()) / "Ostrel Pad" / "Backups";
}

}  // namespace Platform
