/*
 * Polls the display's state through wx and GTK until a window or control is ready for real input.
 * pointAt builds on waitUntilPlaced, since a control's screen position is of use only once its
 * window has stopped moving; waitUntilActive stands apart and asks GTK about the keyboard. GTK
 * functions are looked up by name and kept in function statics, so each lookup happens once per
 * process.
 */
#include "support/OnScreen.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include <string>

#include "support/GuiTest.h"
#include "support/WaitFor.h"

namespace {

// A function of GTK or GDK, which the toolkit has loaded: the tests are not
// linked against them directly.
template <typename Function>
Function gtk(const char* name) {
  // The symbol carries no type, so the `Function` a caller names must match the C declaration
  // exactly; a missing symbol is recorded as a failure and null is returned.
  void* symbol = dlsym(RTLD_DEFAULT, name);
  if (!symbol) ADD_FAILURE() << "GTK has no " << name;
  return reinterpret_cast<Function>(symbol);
}

// The GTK widget that the display reports under the pointer, or null.
void* widgetUnderPointer() {
  static const auto display = gtk<void* (*)()>("gdk_display_get_default");
  static const auto seat = gtk<void* (*)(void*)>("gdk_display_get_default_seat");
  static const auto pointer = gtk<void* (*)(void*)>("gdk_seat_get_pointer");
  static const auto windowAt = gtk<void* (*)(void*, int*, int*)>("gdk_device_get_window_at_position");
  static const auto userData = gtk<void (*)(void*, void**)>("gdk_window_get_user_data");
  // GDK gives null when the pointer is over no window of this process.
  void* window = windowAt(pointer(seat(display())), nullptr, nullptr);
  void* widget = nullptr;
  // GTK stores the widget that owns a GDK window as that window's user data.
  if (window) userData(window, &widget);
  return widget;
}

// Whether the display reports the pointer over `control` (or a part of it).
bool isUnderPointer(wxWindow* control) {
  static const auto isAncestor = gtk<int (*)(void*, void*)>("gtk_widget_is_ancestor");
  void* under = widgetUnderPointer();
  void* own = control->GetHandle();
  // GTK doesn't count a widget as its own ancestor, hence the separate equality test; the ancestor
  // test covers inner parts, such as the label inside a button.
  return under && own && (under == own || isAncestor(under, own));
}

std::string titleOf(wxWindow* window) {
  auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
  return top ? "\"" + top->GetTitle().utf8_string() + "\"" : std::string("(no title)");
}

}  // namespace

namespace OnScreen {

bool waitUntilPlaced(wxTopLevelWindow* window) {
  wxPoint last(-1, -1);
  wxStopWatch unchanged;
  const bool placed = WaitFor("the window to be placed and left there", [&] {
    const wxPoint now = window->GetScreenPosition();
    // Being hidden or moved restarts the clock. A window seen at (0,0) that jumps to (200,100)
    // after 90 ms must then stay there a full 150 ms, the first 90 counting for nothing.
    if (!window->IsShownOnScreen() || now != last) {
      last = now;
      unchanged.Start();
      return false;
    }
    return unchanged.Time() >= 150;
  });
  if (!placed) ADD_FAILURE() << "window " << titleOf(window) << " was never shown at a place it kept";
  GuiTest::flush();
  return placed;
}

bool waitUntilActive(wxWindow* window) {
  static const auto toplevel = gtk<void* (*)(void*)>("gtk_widget_get_toplevel");
  static const auto isToplevel = gtk<int (*)(void*)>("gtk_widget_is_toplevel");
  static const auto isActive = gtk<int (*)(void*)>("gtk_window_is_active");
  const bool active = WaitFor("the window to have the keyboard focus", [&] {
    void* widget = window->GetHandle();
    void* top = widget ? toplevel(widget) : nullptr;
    // gtk_widget_get_toplevel returns the topmost widget even when that is no window, so this is
    // checked before gtk_window_is_active, which accepts only a GtkWindow.
    return top && isToplevel(top) && isActive(top);
  });
  if (!active) ADD_FAILURE() << "window " << titleOf(window) << " never got the keyboard focus";
  return active;
}

bool pointAt(wxWindow* control, const wxPoint& offset) {
  auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(control));
  // waitUntilPlaced has already recorded the failure.
  if (top && !waitUntilPlaced(top)) return false;
  wxUIActionSimulator mouse;
  wxPoint sentTo(-1, -1);
  // The pointer is sent again whenever the control is reported elsewhere.
  const bool there = WaitFor("the pointer to be over the control", [&] {
    if (isUnderPointer(control)) return true;
    // Worked out anew on each poll, as layout may still shift the control: at (100,50) with offset
    // (5,5) the pointer goes to (105,55), and if the control moves to (120,50) it is sent on to
    // (125,55).
    const wxPoint target = control->GetScreenPosition() + offset;
    if (target != sentTo) {
      mouse.MouseMove(target);
      sentTo = target;
    }
    return false;
  });
  if (!there)
    ADD_FAILURE() << "the pointer never reached the control \"" << control->GetLabel().utf8_string()
                  << "\" of " << titleOf(control);
  return there;
}

}  // namespace OnScreen
