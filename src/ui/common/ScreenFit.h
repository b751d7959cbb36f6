#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>

class QScreen;
class QWidget;

// Windows kept within the screen they stand on: never larger than its
// available area less the frame the window manager puts around them, and
// placed so that their title bar, and as much of them as can be, is on it.
// A window that fits keeps the size it wants.
namespace ScreenFit {

// The client size of a window that wants `wanted`, on a screen whose
// available area is `area`, inside a frame of `frame`: what it wants where
// that fits, else as much as the area leaves, each direction on its own.
QSize size(const QSize& wanted, const QRect& area, const QMargins& frame);

// The top-left corner of the frame `frame` moved onto `area`: where it is
// when it lies within the area, else moved in just far enough. A frame
// larger than the area keeps its top edge (the title bar) and its left edge
// on it.
QPoint position(const QRect& frame, const QRect& area);

// Keeps one window on its screen, as a child of it. It sizes the window by
// what it wants when it is made, each time the window shows, once the window
// manager has framed it (its frame is known only then), when it goes onto
// another screen and when the screen's available area changes; each time,
// and whenever the window changes its own size, it moves the shown window
// onto the screen. A window shown without a place of its own is first put
// where the window manager (or Qt, for a dialog over its window) puts it;
// a window the user moves stays where they put it.
class Keeper : public QObject {
    Q_OBJECT
public:
    // `wanted` is the client size the window takes where the screen has room
    // for it, and `take` gives the window a client size. Without them the
    // window keeps the size it gives itself and is only placed.
    explicit Keeper(QWidget& window, std::function<QSize()> wanted = {}, std::function<void(const QSize&)> take = {});

    // Sizes and places the window now; for a window whose wish changed.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followScreen();
    QMargins frame() const;
    void place(const QRect& area);

    QWidget& window_;
    std::function<QSize()> wanted_;
    std::function<void(const QSize&)> take_;
    QPointer<QScreen> screen_;
    // The window manager's frame when the window was last fitted.
    QMargins frame_;
    // The shown window stands where it was put, by the window manager, Qt
    // or the application; until then nothing moves it.
    bool placed_ = false;
    // Taking a size resizes the window, which calls for another pass.
    bool applying_ = false;
};

}  // namespace ScreenFit
