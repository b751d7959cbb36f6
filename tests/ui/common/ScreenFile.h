#pragma once

#include "support/TestApplication.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// The application of a widget test program on Qt's offscreen platform, with
// one screen of `width` × `height` pixels at `scale` (1.5 for a desktop set
// to 150 %), the screen's available area being all of it. The offscreen
// platform frames every window with a border of 2 pixels. The screen is set
// when the application object is made: call this before anything else.
inline QApplication& appOnScreen(int width, int height, double scale) {
    if (QCoreApplication::instance() == nullptr) {
        const QString config =
            QDir::temp().filePath(QStringLiteral("ostrel-screen-%1.json").arg(QCoreApplication::applicationPid()));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) qFatal("Can't write the screen configuration");
        file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,
                                       "logicalDpi": %3, "logicalBaseDpi": 96}]})")
                       .arg(width)
                       .arg(height)
                       .arg(96 * scale)
                       .toUtf8());
        file.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    }
    return testApp<QApplication>();
}
