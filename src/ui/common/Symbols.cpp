#include "ui/common/Symbols.h"

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QTransform>

#include <array>
#include <cmath>
#include <utility>

namespace {

class SymbolEngine final : public Symbols::PaintedEngine {
public:
    SymbolEngine(const Symbols::Art& art, std::optional<QColor> color) : art_(art), color_(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QColor color = color_ ? *color_ : textColor(mode);
        painter->save();
        fitInto(*painter, rect, art_.box);
        art_.draw(*painter, mode == QIcon::Disabled && color_ ? faded(color) : color);
        painter->restore();
    }

    QIconEngine* clone() const override { return new SymbolEngine(*this); }
    QString key() const override { return QStringLiteral("OstrelSymbol"); }

private:
    static QColor textColor(QIcon::Mode mode) {
        const auto group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        return QGuiApplication::palette().color(group, QPalette::WindowText);
    }
    static QColor faded(QColor color) {
        color.setAlphaF(color.alphaF() * 0.4f);
        return color;
    }

    Symbols::Art art_;
    std::optional<QColor> color_;
};

// A paint device that keeps what is drawn on it as one filled outline:
// fills as they are, strokes as the area their pen covers, each through the
// painter's transform.
class OutlineEngine final : public QPaintEngine {
public:
    OutlineEngine() : QPaintEngine(AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyPen) pen_ = state.pen();
        if (state.state() & DirtyBrush) brush_ = state.brush();
        if (state.state() & DirtyTransform) transform_ = state.transform();
    }

    void drawPath(const QPainterPath& path) override {
        QPainterPath covered;
        if (brush_.style() != Qt::NoBrush) covered = path;
        if (pen_.style() != Qt::NoPen) covered = covered.united(QPainterPathStroker(pen_).createStroke(path));
        // Joining shapes turns their curves into straight runs, about a
        // tenth of a unit long at best: joined 64 times larger, the runs are
        // too short to see at any size the icon is drawn.
        outline_ = outline_.united((transform_ * QTransform::fromScale(fine, fine)).map(covered));
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode != PolylineMode) path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        const QBrush brush = brush_;
        if (mode == PolylineMode) brush_ = Qt::NoBrush;
        drawPath(path);
        brush_ = brush;
    }

    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

    QPainterPath outline() const { return QTransform::fromScale(1 / fine, 1 / fine).map(outline_); }

private:
    static constexpr double fine = 64;

    QPen pen_{Qt::NoPen};
    QBrush brush_;
    QTransform transform_;
    QPainterPath outline_;
};

class OutlineDevice final : public QPaintDevice {
public:
    explicit OutlineDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    QPainterPath outline() const { return engine_.outline(); }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 72;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    QSize size_;
    mutable OutlineEngine engine_;
};

// The symbols share a 20 × 20 box.
constexpr QSizeF symbolBox(20, 20);

void fill(QPainter& painter, const QColor& color, const QPainterPath& path) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
}

QPainterPath stroked(const QPainterPath& path, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

void circle(QPainter& painter, const QColor& color) {
    QPainterPath ring;
    ring.addEllipse(QPointF(10, 10), 8.75, 8.75);
    fill(painter, color, stroked(ring, 1.5));
}

void checkmarkCircleFill(QPainter& painter, const QColor& color) {
    QPainterPath disc;
    disc.addEllipse(QPointF(10, 10), 9.5, 9.5);
    QPainterPath tick(QPointF(5.8, 10.3));
    tick.lineTo(8.6, 13.1);
    tick.lineTo(14.3, 6.9);
    fill(painter, color, disc.subtracted(stroked(tick, 2.0)));
}

void exclamationmarkTriangleFill(QPainter& painter, const QColor& color) {
    QPainterPath corners(QPointF(10, 2.2));
    corners.lineTo(18.6, 17.2);
    corners.lineTo(1.4, 17.2);
    corners.closeSubpath();
    // Round the corners by growing the triangle with a round-joined outline.
    const QPainterPath triangle = corners.united(stroked(corners, 2.4));

    QPainterPath mark;
    mark.addRoundedRect(QRectF(9.0, 6.6, 2.0, 6.6), 1.0, 1.0);
    mark.addEllipse(QPointF(10, 15.2), 1.15, 1.15);
    fill(painter, color, triangle.subtracted(mark));
}

void xmarkOctagonFill(QPainter& painter, const QColor& color) {
    QPolygonF corners;
    for (int i = 0; i < 8; ++i) {
        const double angle = (22.5 + 45.0 * i) * M_PI / 180.0;
        corners << QPointF(10 + 9.4 * std::cos(angle), 10 + 9.4 * std::sin(angle));
    }
    QPainterPath octagon;
    octagon.addPolygon(corners);
    octagon.closeSubpath();
    QPainterPath cross(QPointF(6.8, 6.8));
    cross.lineTo(13.2, 13.2);
    cross.moveTo(13.2, 6.8);
    cross.lineTo(6.8, 13.2);
    fill(painter, color, octagon.subtracted(stroked(cross, 2.0)));
}

void arrowDownCircle(QPainter& painter, const QColor& color) {
    QPainterPath ring;
    ring.addEllipse(QPointF(10, 10), 8.75, 8.75);
    QPainterPath arrow(QPointF(10, 5.5));
    arrow.lineTo(10, 14.2);
    arrow.moveTo(6.4, 10.8);
    arrow.lineTo(10, 14.4);
    arrow.lineTo(13.6, 10.8);
    fill(painter, color, stroked(ring, 1.5).united(stroked(arrow, 1.6)));
}

// ---- The update notices, the offer, the Settings tabs and the restore sheet's empty state.

void xmark(QPainter& painter, const QColor& color) {
    QPainterPath cross(QPointF(5.5, 5.5));
    cross.lineTo(14.5, 14.5);
    cross.moveTo(14.5, 5.5);
    cross.lineTo(5.5, 14.5);
    fill(painter, color, stroked(cross, 1.8));
}

void exclamationmarkCircleFill(QPainter& painter, const QColor& color) {
    QPainterPath disc;
    disc.addEllipse(QPointF(10, 10), 9.5, 9.5);
    QPainterPath mark;
    mark.addRoundedRect(QRectF(9.0, 4.4, 2.0, 7.6), 1.0, 1.0);
    mark.addEllipse(QPointF(10, 14.7), 1.2, 1.2);
    fill(painter, color, disc.subtracted(mark));
}

void arrowDownCircleFill(QPainter& painter, const QColor& color) {
    QPainterPath disc;
    disc.addEllipse(QPointF(10, 10), 9.5, 9.5);
    QPainterPath arrow(QPointF(10, 5.2));
    arrow.lineTo(10, 14.2);
    arrow.moveTo(6.2, 10.6);
    arrow.lineTo(10, 14.4);
    arrow.lineTo(13.8, 10.6);
    fill(painter, color, disc.subtracted(stroked(arrow, 1.9)));
}

// Eight square teeth around a ring, open in the middle.
void gearshape(QPainter& painter, const QColor& color) {
    QPainterPath body;
    body.addEllipse(QPointF(10, 10), 7.0, 7.0);
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-1.6, -9.6, 3.2, 4.0), 0.6, 0.6);
        body = body.united(QTransform().translate(10, 10).rotate(45.0 * i).map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(QPointF(10, 10), 3.0, 3.0);
    QPainterPath ring;
    ring.addEllipse(QPointF(10, 10), 5.2, 5.2);
    fill(painter, color, body.subtracted(hole).subtracted(stroked(ring, 1.0)));
}

// Four white keys in a rounded outline, three black keys between them.
void pianokeys(QPainter& painter, const QColor& color) {
    QPainterPath outline;
    outline.addRoundedRect(QRectF(2, 3, 16, 14), 2.2, 2.2);
    QPainterPath lines = stroked(outline, 1.5);
    for (const double x : {6.0, 10.0, 14.0}) {
        QPainterPath gap(QPointF(x, 10.5));
        gap.lineTo(x, 16.5);
        lines = lines.united(stroked(gap, 1.2));
        QPainterPath black;
        black.addRoundedRect(QRectF(x - 1.3, 3, 2.6, 8), 0.6, 0.6);
        lines = lines.united(black);
    }
    fill(painter, color, lines);
}

// A heartbeat trace across the box.
void waveformPathEcg(QPainter& painter, const QColor& color) {
    QPainterPath trace(QPointF(1.2, 10.5));
    trace.lineTo(5.0, 10.5);
    trace.lineTo(7.0, 6.5);
    trace.lineTo(9.6, 16.2);
    trace.lineTo(12.4, 3.4);
    trace.lineTo(14.6, 12.6);
    trace.lineTo(15.8, 10.5);
    trace.lineTo(18.8, 10.5);
    fill(painter, color, stroked(trace, 1.6));
}

// A clock face inside an arrow that runs back round it.
void clockArrowCirclepath(QPainter& painter, const QColor& color) {
    QPainterPath arc;
    arc.arcMoveTo(QRectF(2, 2, 16, 16), 200);
    arc.arcTo(QRectF(2, 2, 16, 16), 200, -310);
    const QPointF tip = arc.pointAtPercent(0);
    QPainterPath head(QPointF(tip.x() - 2.6, tip.y() - 1.6));
    head.lineTo(tip);
    head.lineTo(tip.x() + 1.8, tip.y() - 2.4);
    QPainterPath hands(QPointF(10, 5.8));
    hands.lineTo(10, 10.4);
    hands.lineTo(13.0, 12.2);
    fill(painter, color, stroked(arc, 1.5).united(stroked(head, 1.5)).united(stroked(hands, 1.5)));
}

// ---- End of the update, tab and empty-state symbols.

// ---- The setup assistant's feature lines and help rows.

// A filled arrowhead at `tip`'s base point `at`, pointing along `direction`.
QPainterPath arrowhead(QPointF at, QPointF direction, double length, double halfWidth) {
    const double norm = std::hypot(direction.x(), direction.y());
    const QPointF d(direction.x() / norm, direction.y() / norm);
    const QPointF n(-d.y(), d.x());
    QPainterPath head(at + d * length);
    head.lineTo(at - d * (length * 0.35) + n * halfWidth);
    head.lineTo(at - d * (length * 0.35) - n * halfWidth);
    head.closeSubpath();
    return head;
}

void arrowTriangle2Circlepath(QPainter& painter, const QColor& color) {
    const QPointF centre(10, 10);
    const double radius = 6.6;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath shape;
    // Two arcs turning clockwise, each ending in a head: over the top to the
    // right, under the bottom to the left.
    for (const double start : {165.0, -15.0}) {
        const double end = start - 140.0;
        QPainterPath arc;
        arc.arcMoveTo(circle, start);
        arc.arcTo(circle, start, end - start);
        const double a = end * M_PI / 180.0;
        const QPointF at(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a));
        shape = shape.united(stroked(arc, 1.6)).united(arrowhead(at, QPointF(std::sin(a), std::cos(a)), 3.2, 2.6));
    }
    fill(painter, color, shape);
}

// The two circling arrows, smaller, inside a ring.
void arrowTriangle2CirclepathCircle(QPainter& painter, const QColor& color) {
    QPainterPath ring;
    ring.addEllipse(QPointF(10, 10), 8.4, 8.4);
    fill(painter, color, stroked(ring, 1.5));
    painter.save();
    painter.translate(10, 10);
    painter.scale(0.62, 0.62);
    painter.translate(-10, -10);
    arrowTriangle2Circlepath(painter, color);
    painter.restore();
}

void stethoscope(QPainter& painter, const QColor& color) {
    QPainterPath tubes(QPointF(5, 3.2));
    tubes.lineTo(5, 7.5);
    tubes.cubicTo(5, 12.6, 12, 12.6, 12, 7.5);
    tubes.lineTo(12, 3.2);
    tubes.moveTo(8.5, 11.3);
    tubes.lineTo(8.5, 13.5);
    tubes.cubicTo(8.5, 18.4, 15.5, 18.4, 15.5, 14.2);
    QPainterPath shape = stroked(tubes, 1.5);
    QPainterPath ends;
    ends.addEllipse(QPointF(5, 2.6), 1.2, 1.2);
    ends.addEllipse(QPointF(12, 2.6), 1.2, 1.2);
    QPainterPath chest;
    chest.addEllipse(QPointF(15.5, 11.8), 2.4, 2.4);
    fill(painter, color, shape.united(ends).united(stroked(chest, 1.5)));
}

void house(QPainter& painter, const QColor& color) {
    QPainterPath outline(QPointF(2.4, 10.2));
    outline.lineTo(10, 3.2);
    outline.lineTo(17.6, 10.2);
    outline.moveTo(4.8, 8.4);
    outline.lineTo(4.8, 17);
    outline.lineTo(15.2, 17);
    outline.lineTo(15.2, 8.4);
    QPainterPath door;
    door.addRoundedRect(QRectF(8.4, 11.6, 3.2, 5.4), 0.6, 0.6);
    fill(painter, color, stroked(outline, 1.6).united(door));
}

void handTap(QPainter& painter, const QColor& color) {
    // A raised index finger on a hand, and two arcs where it taps.
    QPainterPath finger;
    finger.addRoundedRect(QRectF(7.4, 6.6, 3.2, 8), 1.6, 1.6);
    QPainterPath palm;
    palm.addRoundedRect(QRectF(7.4, 11, 8.6, 7.4), 3, 3);
    const QPainterPath hand = finger.united(palm).simplified();
    QPainterPath taps;
    for (const double radius : {2.6, 4.6}) {
        const QRectF circle(9 - radius, 6.4 - radius, 2 * radius, 2 * radius);
        taps.arcMoveTo(circle, 35);
        taps.arcTo(circle, 35, 110);
    }
    fill(painter, color, stroked(hand, 1.4).united(stroked(taps, 1.3)));
}

void infoCircle(QPainter& painter, const QColor& color) {
    QPainterPath ring;
    ring.addEllipse(QPointF(10, 10), 8.75, 8.75);
    QPainterPath stem(QPointF(10, 9));
    stem.lineTo(10, 14.4);
    QPainterPath dot;
    dot.addEllipse(QPointF(10, 6.2), 1.15, 1.15);
    fill(painter, color, stroked(ring, 1.5).united(stroked(stem, 1.9)).united(dot));
}

void arrowRight(QPainter& painter, const QColor& color) {
    QPainterPath arrow(QPointF(3, 10));
    arrow.lineTo(16.6, 10);
    arrow.moveTo(11.2, 4.6);
    arrow.lineTo(16.6, 10);
    arrow.lineTo(11.2, 15.4);
    fill(painter, color, stroked(arrow, 1.8));
}

constexpr std::array<std::pair<std::string_view, Symbols::Art>, 19> table{{
    {"circle", {symbolBox, circle}},
    {"checkmark.circle.fill", {symbolBox, checkmarkCircleFill}},
    {"exclamationmark.triangle.fill", {symbolBox, exclamationmarkTriangleFill}},
    {"xmark.octagon.fill", {symbolBox, xmarkOctagonFill}},
    {"arrow.down.circle", {symbolBox, arrowDownCircle}},
    // The update notices, the offer, the Settings tabs and the restore sheet's empty state.
    {"xmark", {symbolBox, xmark}},
    {"exclamationmark.circle.fill", {symbolBox, exclamationmarkCircleFill}},
    {"arrow.down.circle.fill", {symbolBox, arrowDownCircleFill}},
    {"gearshape", {symbolBox, gearshape}},
    {"pianokeys", {symbolBox, pianokeys}},
    {"waveform.path.ecg", {symbolBox, waveformPathEcg}},
    {"clock.arrow.circlepath", {symbolBox, clockArrowCirclepath}},
    // The setup assistant's feature lines and help rows.
    {"arrow.triangle.2.circlepath", {symbolBox, arrowTriangle2Circlepath}},
    {"stethoscope", {symbolBox, stethoscope}},
    {"house", {symbolBox, house}},
    {"hand.tap", {symbolBox, handTap}},
    {"info.circle", {symbolBox, infoCircle}},
    {"arrow.right", {symbolBox, arrowRight}},
    // The install step's out-of-date connection.
    {"arrow.triangle.2.circlepath.circle", {symbolBox, arrowTriangle2CirclepathCircle}},
}};

}  // namespace

namespace Symbols {

QIcon icon(const Art& art, std::optional<QColor> color) { return QIcon(new SymbolEngine(art, std::move(color))); }

QIcon icon(std::string_view name, std::optional<QColor> color) {
    const auto found = art(name);
    return found ? icon(*found, std::move(color)) : QIcon();
}

std::optional<Art> art(std::string_view name) {
    for (const auto& [key, art] : table) {
        if (key == name) return art;
    }
    return std::nullopt;
}

QPainterPath outline(const Art& art) {
    OutlineDevice device(art.box.toSize());
    {
        QPainter painter(&device);
        art.draw(painter, Qt::black);
    }
    return device.outline();
}

void PaintedEngine::fitInto(QPainter& painter, const QRect& rect, const QSizeF& box) {
    const double scale = std::min(rect.width() / box.width(), rect.height() / box.height());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.x() + (rect.width() - box.width() * scale) / 2,
                      rect.y() + (rect.height() - box.height() * scale) / 2);
    painter.scale(scale, scale);
}

QPixmap PaintedEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap PaintedEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) {
    QPixmap pixmap(size);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(), (QSizeF(size) / scale).toSize()), mode, state);
    return pixmap;
}

}  // namespace Symbols

SymbolView::SymbolView(std::string_view name, ViewStyle::Colour colour, int side, QWidget* parent)
    : QWidget(parent), name_(name), colour_(std::move(colour)) {
    setFixedSize(side, side);
}

void SymbolView::setSymbol(std::string_view name, ViewStyle::Colour colour) {
    name_ = name;
    colour_ = std::move(colour);
    update();
}

QColor SymbolView::colour() const { return colour_(palette()); }

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Symbols::icon(name_, colour()).paint(&painter, rect());
}

Dot::Dot(int side, int height, QWidget* parent)
    : QWidget(parent), side_(side), colour_(ViewStyle::fixed(Qt::transparent)) {
    setFixedSize(side, std::max(side, height));
}

void Dot::setColour(ViewStyle::Colour colour) {
    colour_ = std::move(colour);
    update();
}

QColor Dot::colour() const { return colour_(palette()); }

void Dot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour());
    painter.drawEllipse(QRectF(0, (height() - side_) / 2.0, side_, side_));
}
