#pragma once

#include "ui/common/Symbols.h"

#include <QColor>
#include <QIcon>
#include <QString>

#include <optional>

class QImage;
class QPainterPath;
class QPalette;

// The tray icon's ink: a template drawing that takes its colour from the tray
// it sits in, whatever the application's own palette, so that it stands out
// there in a light tray and a dark one alike.
namespace TrayGlyph {

// The least contrast ratio between the glyph's ink and the tray behind it.
inline constexpr double minimumContrast = 3.0;

// What is known of the tray.
struct Tray {
    // The colour behind the icon, read from the screen.
    std::optional<QColor> background;
    // The colour the tray asks its icons to take.
    std::optional<QColor> foreground;
};

struct Ink {
    QColor colour;
    // Where nothing says what lies behind: a rim round every shape in a
    // colour far from the ink, so that one of the two stands out on any
    // background.
    std::optional<QColor> rim;

    bool operator==(const Ink&) const = default;
};

// With a known background: the tray's own colour where it stands at least
// minimumContrast:1 from it, else whichever of the palette's text and window
// colours stands further from it, moved just far enough to stand
// minimumContrast:1 from it. With only the tray's colour: that colour. With
// neither: the palette's text colour with a rim in its window colour.
Ink ink(const Tray& tray, const QPalette& palette);

// The mean colour of the pixels of `behind` (the screen where the icon
// stands) that `drawn` (the icon as painted there, the same size) leaves
// clear; nothing when the sizes differ or too little is clear to tell.
std::optional<QColor> background(const QImage& behind, const QImage& drawn);

// `art` in that ink, at any size.
QIcon icon(const Symbols::Art& art, const Ink& ink);

// The icons a StatusNotifierItem host draws by name, and their art.
inline constexpr const char* plainName = "ostrel-bridge-symbolic";
inline constexpr const char* warningName = "ostrel-bridge-attention-symbolic";
Symbols::Art plainArt();
Symbols::Art warningArt();
// Where an icon of that name lies in an icon folder.
QString file(const QString& name);

// What a host that leaves the vector file's colours as they are shows: the
// ink with an edge round it, 9:1 apart, so that one of the two stands 3:1
// from any panel.
inline const QColor symbolicInk{0x1f, 0x1f, 0x1f};
inline const QColor symbolicEdge{0xf2, 0xf2, 0xf2};

// A symbolic icon file of `outline` in a `box` of its own size, drawn by a
// tray host in its own text colour where it colours symbolic icons: GTK-based
// hosts fill every path of an icon named "-symbolic" with it, Plasma the ones
// of class "ColorScheme-Text" with the colour it writes into the
// "current-color-scheme" style. The edge is masked by two paths, black and
// white with a difference between them: GTK fills them alike, so the edge
// vanishes and the glyph keeps its shape; Plasma gives it its background
// colour. Hosts that recolour nothing show the ink and the edge.
QString svg(const QPainterPath& outline, QSizeF box);

}  // namespace TrayGlyph
