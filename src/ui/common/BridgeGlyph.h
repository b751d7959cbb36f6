#pragma once

#include "ui/common/Symbols.h"

class QIcon;

// The application's own menu-bar icon: a bar, a play triangle and two
// quarter-circle waves, drawn in code in a 22 × 18 point box (y downwards).
namespace BridgeGlyph {

extern const Symbols::Art art;

// Made once on first use and shared for the life of the process; painted in
// the palette's text colour.
const QIcon& menuBar();

}  // namespace BridgeGlyph
