#pragma once

#include <QColor>

// How far two colours stand apart, as the WCAG contrast ratio reads it, and
// colours moved just far enough to stand apart from what lies behind them.
namespace Contrast {

// The relative luminance of `colour` (0 for black, 1 for white); its alpha
// is ignored.
double luminance(const QColor& colour);

// The contrast ratio of two colours, from 1 (the same) to 21 (black and
// white); alphas are ignored.
double ratio(const QColor& a, const QColor& b);

// `top` laid over the opaque `bottom` at its own alpha: the opaque colour
// the eye sees.
QColor over(const QColor& top, const QColor& bottom);

// `colour` where it stands at least `minimum`:1 from the opaque `background`;
// otherwise moved toward black on a light background or toward white on a
// dark one, just far enough (its hue kept as far as it can be), or as far as
// it goes when even black or white falls short. Its alpha is kept.
QColor standingOut(const QColor& colour, const QColor& background, double minimum);

}  // namespace Contrast
