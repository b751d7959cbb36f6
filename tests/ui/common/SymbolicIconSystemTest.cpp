#include "ui/common/Contrast.h"
#include "ui/common/TrayGlyph.h"

#include "platform/SystemTestSupport.h"
#include "support/TestApplication.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>

namespace {

// The symbolic tray icons as the tray hosts that users run draw them: GTK's
// (the XFCE panel) through librsvg after forcing every fill to its text
// colour, Plasma through Qt's renderer with its colours written into the
// file's colour scheme, and hosts that draw the file as it is (LXQt through
// Qt's renderer, gtk-sni-tray through librsvg).

const QSize size(88, 72);  // 4 × the design box

struct Icon {
    const char* name;
    Symbols::Art art;
    QByteArray svg;
};

std::vector<Icon> icons() {
    std::vector<Icon> all;
    for (const auto& [name, art] : {std::pair{"glyph", TrayGlyph::plainArt()}, std::pair{"warning", TrayGlyph::warningArt()}})
        all.push_back({name, art, TrayGlyph::svg(Symbols::outline(art), art.box).toUtf8()});
    return all;
}

QString rsvgConvert() { return QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")); }

QImage librsvg(const QByteArray& svg) {
    QTemporaryDir folder;
    QFile file(folder.filePath("icon.svg"));
    if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size()) return {};
    file.close();
    const QString png = folder.filePath("icon.png");
    QProcess::execute(rsvgConvert(), {"-w", QString::number(size.width()), "-h", QString::number(size.height()), "-o",
                                      png, file.fileName()});
    return QImage(png).convertToFormat(QImage::Format_ARGB32);
}

QImage qtSvg(const QByteArray& svg) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// GTK colours a symbolic icon by including it in a document of its own whose
// style forces the fill of every rect, circle and path (gtkicontheme.c).
QByteArray gtkRecoloured(const Icon& icon, const QColor& text) {
    return "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xi=\"http://www.w3.org/2001/XInclude\" "
           "width=\"" +
           QByteArray::number(icon.art.box.width()) + "\" height=\"" + QByteArray::number(icon.art.box.height()) +
           "\"><style type=\"text/css\">rect,circle,path { fill: " +
           text.name().toLatin1() +
           " !important; } .warning { fill: #f57900 !important; } .error { fill: #cc0000 !important; } "
           ".success { fill: #4e9a06 !important; }</style><xi:include href=\"data:text/xml;base64," +
           icon.svg.toBase64() + "\"/></svg>";
}

// Plasma writes its colour scheme into the style of that id.
QByteArray plasmaRecoloured(QByteArray svg, const QColor& text, const QColor& background) {
    const qsizetype start = svg.indexOf("<style id=\"current-color-scheme\"");
    const qsizetype end = svg.indexOf("</style>", start);
    svg.replace(start, end - start,
                "<style id=\"current-color-scheme\" type=\"text/css\">.ColorScheme-Text { color:" +
                    text.name().toLatin1() + "; } .ColorScheme-Background { color:" + background.name().toLatin1() +
                    "; }");
    return svg;
}

// The glyph alone, filled: what a recolouring host must show.
QImage filled(const Icon& icon, const QColor& colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size.width() / icon.art.box.width(), size.height() / icon.art.box.height());
    painter.fillPath(Symbols::outline(icon.art), colour);
    return image;
}

QImage over(const QImage& icon, const QColor& panel) {
    QImage shown(icon.size(), QImage::Format_RGB32);
    shown.fill(panel);
    QPainter painter(&shown);
    painter.drawImage(0, 0, icon);
    return shown;
}

class SymbolicIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp<QGuiApplication>();
        OSTREL_REQUIRE_PEER(!rsvgConvert().isEmpty(), "rsvg-convert");
    }
};

// Where the host colours the icon, it shows the glyph in the host's colour
// and nothing else: the edge leaves no trace and the shapes keep their size.
TEST_F(SymbolicIconTest, HostsThatColourItShowTheGlyphAloneInTheirColour) {
    const QColor panel(0x31, 0x36, 0x3b);
    for (const Icon& icon : icons()) {
        for (const QColor& text : {QColor(0x2e, 0x34, 0x36), QColor(0xee, 0xee, 0xec), QColor(Qt::white)}) {
            const QImage expected = over(filled(icon, text), panel);
            for (const auto& [host, image] : {std::pair{"GTK", librsvg(gtkRecoloured(icon, text))},
                                              std::pair{"Plasma", qtSvg(plasmaRecoloured(icon.svg, text, panel))}}) {
                ASSERT_EQ(image.size(), size) << host;
                const QImage shown = over(image, panel);
                int differ = 0;
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        const QColor a = shown.pixelColor(x, y);
                        const QColor b = expected.pixelColor(x, y);
                        differ += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                            std::abs(a.blue() - b.blue())}) > 64;
                    }
                EXPECT_LE(differ, 12) << icon.name << " in " << host << " as " << text.name().toStdString();
            }
        }
    }
}

// Where the host shows the file as it is, the glyph's silhouette is marked
// all round, on light and dark panels alike, by the ink or by its edge
// standing 3:1 from the panel.
TEST_F(SymbolicIconTest, HostsThatLeaveItsColoursShowItOnLightAndDarkPanels) {
    const int reach = 4;  // the edge's width, and a pixel of smoothing
    for (const Icon& icon : icons()) {
        const QImage glyph = filled(icon, Qt::black);
        const auto inside = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < size.width() && y < size.height() && qAlpha(glyph.pixel(x, y)) >= 128;
        };
        for (const auto& [host, image] : {std::pair{"LXQt", qtSvg(icon.svg)}, std::pair{"gtk-sni-tray", librsvg(icon.svg)}}) {
            for (const QColor& panel : {QColor(0x31, 0x36, 0x3b), QColor(0x2b, 0x2b, 0x2b), QColor(Qt::black),
                                        QColor(0x80, 0x80, 0x80), QColor(0xdc, 0xda, 0xd5), QColor(Qt::white)}) {
                const QImage shown = over(image, panel);
                const auto stands = [&](int x, int y) {
                    return x >= 0 && y >= 0 && x < size.width() && y < size.height() &&
                           Contrast::ratio(shown.pixelColor(x, y), panel) >= TrayGlyph::minimumContrast;
                };
                int silhouette = 0;
                int marked = 0;
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        if (!inside(x, y) || (inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1)))
                            continue;
                        ++silhouette;
                        bool found = false;
                        for (int dy = -reach; dy <= reach && !found; ++dy)
                            for (int dx = -reach; dx <= reach && !found; ++dx) found = stands(x + dx, y + dy);
                        marked += found;
                    }
                EXPECT_GT(silhouette, 100);
                EXPECT_EQ(marked, silhouette) << icon.name << " in " << host << " on " << panel.name().toStdString();
            }
        }
    }
}

}  // namespace
