#pragma once

#include <wx/panel.h>
#include <wx/window.h>

#include <algorithm>

// The program's windows are laid out in pixels of a 96-dpi screen (DIPs):
// here they become the pixels of the screen a window is on, and a control
// never ends up smaller than its text needs in the system's font.
namespace WindowLayout {

inline wxPoint at(const wxWindow* window, int x, int y) { return window->FromDIP(wxPoint(x, y)); }

inline int dips(const wxWindow* window, int length) { return window->FromDIP(length); }

// The given size in DIPs, grown where the control's text needs more.
inline wxSize fitting(const wxWindow* control, const wxSize& dipSize) {
  const wxSize wanted = control->FromDIP(dipSize);
  const wxSize best = control->GetBestSize();
  return wxSize(std::max(wanted.x, best.x), std::max(wanted.y, best.y));
}

// The panel every window's controls sit on: the system's colour for windows
// of controls behind them, Tab and Shift+Tab moving from one to the next in
// the order they were made, and Alt with a label's underlined letter
// reaching its control. The frame keeps it over its whole client area.
inline wxPanel* controlsPanel(wxWindow* frame) { return new wxPanel(frame, wxID_ANY); }

// A panel inside the controls panel (a line of controls, a part that
// scrolls). On Windows each panel looks for Alt's letter among its own
// controls only, so that Alt+N typed in a choice of an inner panel would
// never reach Next outside it: an inner panel leaves the keys to the
// controls panel, which looks among every control of the window.
template <class Panel>
class InnerPanel : public Panel {
 public:
  using Panel::Panel;
#ifdef __WXMSW__
  bool MSWProcessMessage(WXMSG*) override { return false; }
#endif
};

// The smallest rectangle from the panel's top left corner that holds every
// shown child the window places itself (not one a sizer places), with
// `marginDips` beyond its right and bottom edges.
inline wxSize contentSize(const wxWindow* panel, int marginDips) {
  wxSize extent;
  for (const wxWindow* child : panel->GetChildren()) {
    if (!child->IsShown() || child->GetContainingSizer()) continue;
    const wxRect rect = child->GetRect();
    extent.x = std::max(extent.x, rect.GetRight() + 1);
    extent.y = std::max(extent.y, rect.GetBottom() + 1);
  }
  return extent + panel->FromDIP(wxSize(marginDips, marginDips));
}

// Grows the frame, never shrinks it, so that its client area holds
// `content`, and keeps the user from making it smaller than that.
inline void growClientTo(wxWindow* frame, const wxSize& content) {
  frame->SetMinClientSize(content);
  const wxSize client = frame->GetClientSize();
  if (content.x <= client.x && content.y <= client.y) return;
  frame->SetClientSize(std::max(client.x, content.x), std::max(client.y, content.y));
}

}  // namespace WindowLayout
