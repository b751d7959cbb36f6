#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the popup panel stands beside the tray icon. `icon` is the icon's
// place on the screen and `area` the screen's available area; a panel never
// covers the icon, and never leaves the area where it fits in it.
namespace PanelPlacement {

// The most height the panel may take: the room under the icon or above it,
// whichever is larger.
int room(const QRect& icon, const QRect& area);

// The panel's top-left corner: centred on the icon, under it when it fits
// there (a tray at the top), else above it when it fits there (a tray at the
// bottom), else on the side with more room; moved sideways into the area.
QPoint position(const QRect& icon, const QRect& area, const QSize& size);

}  // namespace PanelPlacement
