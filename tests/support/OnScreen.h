#pragma once
// Waiting in GUI tests for what the display shows before input is given:
// the window placed by the window manager, the window with the keyboard,
// the pointer over a control. Each fails the test, naming what never came
// about, when it does not within WaitFor's time, and returns whether it did.

#include <wx/toplevel.h>

namespace OnScreen {
// Waits until the window manager has put the window on screen and left it
// where it is (for 150 ms), so that input reaches it where a person sees it.
bool waitUntilPlaced(wxTopLevelWindow* window);
// Waits until the top-level window holding `window` (a wx window or one the
// toolkit shows natively, such as a message box) has the keyboard focus.
bool waitUntilActive(wxWindow* window);
// Puts the real pointer at `offset` within `control`, once its window is
// placed, and waits until the display reports the pointer over the control,
// so that a click that follows lands on it.
bool pointAt(wxWindow* control, const wxPoint& offset);
}  // namespace OnScreen
