#include "ui/common/Contrast.h"

#include <cmath>

namespace Contrast {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// In whole 8-bit channels, as the colour is painted: a colour that stands
// out here does so on screen too.
QColor blended(const QColor& from, const QColor& to, double share) {
    const auto mix = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    QColor result(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
    result.setAlpha(a.alpha());
    return result;
}

}  // namespace

double luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double ratio(const QColor& a, const QColor& b) {
    const double first = luminance(a) + 0.05;
    const double second = luminance(b) + 0.05;
    return first > second ? first / second : second / first;
}

QColor over(const QColor& top, const QColor& bottom) {
    QColor opaque = top.toRgb();
    opaque.setAlpha(255);
    QColor result = blended(bottom, opaque, top.alphaF());
    result.setAlpha(255);
    return result;
}

QColor standingOut(const QColor& colour, const QColor& background, double minimum) {
    if (ratio(colour, background) >= minimum) return colour;
    // Toward whichever end can stand further from the background.
    const double behind = luminance(background) + 0.05;
    const QColor end = behind / 0.05 >= 1.05 / behind ? QColor(Qt::black) : QColor(Qt::white);
    // Along the blend the ratio first falls while the colour passes the
    // background's luminance (when it starts on the wrong side), then grows:
    // a coarse walk finds the first step past the minimum, halving finds the
    // least share within it.
    const auto standsOut = [&](double share) { return ratio(blended(colour, end, share), background) >= minimum; };
    constexpr int steps = 64;
    double low = 0;
    double high = 1;
    for (int step = 1; step <= steps; ++step) {
        const double share = static_cast<double>(step) / steps;
        if (standsOut(share)) {
            high = share;
            break;
        }
        low = share;
    }
    if (!standsOut(high)) return blended(colour, end, 1);
    for (int halving = 0; halving < 16; ++halving) {
        const double middle = (low + high) / 2;
        if (standsOut(middle)) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return blended(colour, end, high);
}

}  // namespace Contrast
