// The least a tray application can do: one icon in the tray and an event loop.
// The idle benchmark runs it beside Ostrel Bridge, started the same way, as
// the floor that the application's idle cost is held against.
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::black);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.setToolTip(QStringLiteral("Bare tray"));
    tray.show();
    return QApplication::exec();
}
