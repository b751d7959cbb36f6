// Writes the tray icons that StatusNotifierItem hosts draw by name into an
// icon folder, made from the very shapes the application paints.
#include "ui/common/TrayGlyph.h"

#include <QDir>
#include <QFileInfo>
#include <QPainterPath>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: ostrel-tray-icons ICON_FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const struct {
        const char* name;
        Symbols::Art art;
    } icons[] = {{TrayGlyph::plainName, TrayGlyph::plainArt()}, {TrayGlyph::warningName, TrayGlyph::warningArt()}};
    for (const auto& icon : icons) {
        const QString path = QDir(folder).filePath(TrayGlyph::file(QString::fromLatin1(icon.name)));
        QDir().mkpath(QFileInfo(path).path());
        // Whole or not at all: an interrupted build leaves no cut-off icon.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(TrayGlyph::svg(Symbols::outline(icon.art), icon.art.box).toUtf8()) < 0 || !out.commit()) {
            std::fprintf(stderr, "ostrel-tray-icons: can't write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
