#pragma once

class QScrollArea;

// A scroll area that shows the control inside it which takes the keyboard
// focus, however the focus came: by Tab or Shift+Tab from outside the area
// (from the buttons under it, or round from the window's last control), or
// handed on by a view that rebuilt. Qt's own scroll area follows Tab only
// from a control already inside it. A click leaves the area where it is:
// the control is under the pointer.
namespace ScrollToFocus {

void follow(QScrollArea& area);

}  // namespace ScrollToFocus
