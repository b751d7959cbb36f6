#include "ui/common/BridgeGlyph.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

QPointF unit(QPointF v) {
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF{};
}

// Angle of `p` seen from `centre`, in QPainterPath's degrees (counter-clockwise
// on screen, so with y pointing down the sign of y is turned round).
double angleDegrees(QPointF centre, QPointF p) {
    return std::atan2(centre.y() - p.y(), p.x() - centre.x()) * 180.0 / std::numbers::pi;
}

// The tangent arc: a line from the current point towards `corner`, then the
// circle of `radius` touching both the line current point → corner and the
// line corner → `to`; the path ends where that circle meets corner → to.
void arcFromPoint(QPainterPath& path, QPointF corner, QPointF to, double radius) {
    const QPointF u = unit(path.currentPosition() - corner);
    const QPointF v = unit(to - corner);
    const double cosine = u.x() * v.x() + u.y() * v.y();
    const double angle = std::acos(std::clamp(cosine, -1.0, 1.0));
    if (u.isNull() || v.isNull() || angle < 1e-9 || std::numbers::pi - angle < 1e-9) {
        path.lineTo(corner);
        return;
    }
    const double reach = radius / std::tan(angle / 2);
    const QPointF start = corner + u * reach;
    const QPointF end = corner + v * reach;
    const QPointF centre = corner + unit(u + v) * (radius / std::sin(angle / 2));

    path.lineTo(start);
    const double from = angleDegrees(centre, start);
    double sweep = angleDegrees(centre, end) - from;
    if (sweep > 180) sweep -= 360;
    if (sweep < -180) sweep += 360;
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), from, sweep);
}

QPainterPath wave(QPointF start, QPointF corner, QPointF end, double radius) {
    QPainterPath path(start);
    arcFromPoint(path, corner, end, radius);
    return path;
}

void drawGlyph(QPainter& painter, const QColor& color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);

    QPainterPath bar;
    bar.addRoundedRect(QRectF(4.6, 9.5, 2.3, 7.3), 1.15, 1.15);
    painter.drawPath(bar);

    QPainterPath triangle(QPointF(7.7, 12.15));
    arcFromPoint(triangle, {7.7, 9.5}, {12.3, 12.15}, 0.7);
    arcFromPoint(triangle, {12.3, 12.15}, {7.7, 14.8}, 0.7);
    arcFromPoint(triangle, {7.7, 14.8}, {7.7, 9.5}, 0.7);
    triangle.closeSubpath();
    painter.drawPath(triangle);

    QPen pen(color, 1.9);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(wave({8.45, 6.7}, {14.35, 6.7}, {14.35, 12.6}, 5.9));
    painter.drawPath(wave({8.45, 2.7}, {18.35, 2.7}, {18.35, 12.6}, 9.9));
}

}  // namespace

namespace BridgeGlyph {

const Symbols::Art art{QSizeF(22, 18), drawGlyph};

const QIcon& menuBar() {
    static const QIcon glyph = Symbols::icon(art);
    return glyph;
}

}  // namespace BridgeGlyph
