#include "ui/panel/PanelPlacement.h"

#include <algorithm>

namespace PanelPlacement {

namespace {

// The first row under the icon and the row just above it, both within the area.
int topUnder(const QRect& icon, const QRect& area) { return std::max(icon.bottom() + 1, area.top()); }
int bottomAbove(const QRect& icon, const QRect& area) { return std::min(icon.top(), area.bottom() + 1); }

int roomUnder(const QRect& icon, const QRect& area) { return std::max(0, area.bottom() + 1 - topUnder(icon, area)); }
int roomAbove(const QRect& icon, const QRect& area) { return std::max(0, bottomAbove(icon, area) - area.top()); }

}  // namespace

int room(const QRect& icon, const QRect& area) { return std::max(roomUnder(icon, area), roomAbove(icon, area)); }

QPoint position(const QRect& icon, const QRect& area, const QSize& size) {
    const int under = roomUnder(icon, area);
    const int above = roomAbove(icon, area);
    const bool goesUnder = size.height() <= under || (size.height() > above && under >= above);
    const int y = goesUnder ? topUnder(icon, area) : bottomAbove(icon, area) - size.height();
    const int x = icon.center().x() - size.width() / 2;
    return {std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width())), y};
}

}  // namespace PanelPlacement
