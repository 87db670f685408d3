#pragma once
// What the display shows of a popup menu: whether its window is mapped and
// viewable, where it is, and where one of its rows is, asked of GTK (which
// the toolkit has loaded) so that a test can click the row a person sees.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace PopupOnScreen {

namespace detail {

struct Allocation {  // GtkAllocation
  int x, y, width, height;
};

template <typename Function>
Function gtk(const char* name) {
  void* symbol = dlsym(RTLD_DEFAULT, name);
  if (!symbol) ADD_FAILURE() << "GTK has no " << name;
  return reinterpret_cast<Function>(symbol);
}

// The GDK window of a GTK widget's toplevel, when it is viewable.
inline void* viewableWindow(void* widget) {
  static const auto toplevel = gtk<void* (*)(void*)>("gtk_widget_get_toplevel");
  static const auto window = gtk<void* (*)(void*)>("gtk_widget_get_window");
  static const auto viewable = gtk<int (*)(void*)>("gdk_window_is_viewable");
  void* top = widget ? toplevel(widget) : nullptr;
  void* gdkWindow = top ? window(top) : nullptr;
  return gdkWindow && viewable(gdkWindow) ? gdkWindow : nullptr;
}

inline wxPoint origin(void* gdkWindow) {
  static const auto getOrigin = gtk<int (*)(void*, int*, int*)>("gdk_window_get_origin");
  wxPoint at;
  getOrigin(gdkWindow, &at.x, &at.y);
  return at;
}

}  // namespace detail

// The screen position of the menu's window while it is on screen.
inline std::optional<wxPoint> shownAt(const wxMenu* menu) {
  void* window = detail::viewableWindow(menu->m_menu);
  if (!window) return std::nullopt;
  return detail::origin(window);
}

inline bool isShown(const wxMenu* menu) { return shownAt(menu).has_value(); }

// The screen point at the middle of the row of `item`, in its menu as shown.
inline wxPoint rowCentre(const wxMenuItem* item) {
  static const auto window = detail::gtk<void* (*)(void*)>("gtk_widget_get_window");
  static const auto allocation =
      detail::gtk<void (*)(void*, detail::Allocation*)>("gtk_widget_get_allocation");
  void* widget = item->GetMenuItem();
  detail::Allocation box{};
  allocation(widget, &box);
  const wxPoint at = detail::origin(window(widget));
  return {at.x + box.x + box.width / 2, at.y + box.y + box.height / 2};
}

// Whether the row of `item` is the one highlighted in its menu (where the
// keyboard is), asked of the GTK menu that holds it.
inline bool isHighlighted(const wxMenuItem* item) {
  static const auto selected = detail::gtk<void* (*)(void*)>("gtk_menu_shell_get_selected_item");
  return item->GetMenu() && selected(item->GetMenu()->m_menu) == item->GetMenuItem();
}

// What a person does, step by step, while popups run their own loops: each
// step runs again on every tick of a timer until it returns true. run()
// gives the first input and returns when the last step is done; a step that
// is never done fails the test, and Escape then closes what is open.
class UserScript {
 public:
  using Step = std::function<bool()>;

  explicit UserScript(std::vector<Step> steps) : m_Steps(std::move(steps)) {
    m_Timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
  }

  void run(const std::function<void()>& firstInput) {
    wxGUIEventLoop loop;
    m_Loop = &loop;
    m_Timer.Start(kTickMs);
    wxTheApp->CallAfter(firstInput);
    loop.Run();
    m_Loop = nullptr;
  }

 private:
  static constexpr int kTickMs = 25;
  static constexpr int kGiveUpTicks = 15000 / kTickMs;  // a display that never answers

  void tick() {
    if (m_Next < m_Steps.size() && ++m_Ticks > kGiveUpTicks) {
      ADD_FAILURE() << "step " << m_Next << " of the user's script never happened";
      m_Next = m_Steps.size();
      m_Unwind = 20;
    }
    if (m_Next < m_Steps.size()) {
      if (m_Steps[m_Next]()) {
        ++m_Next;
        m_Ticks = 0;
      }
      return;
    }
    if (m_Unwind-- > 0) {
      wxUIActionSimulator().Char(WXK_ESCAPE);
      return;
    }
    m_Timer.Stop();
    if (m_Loop) m_Loop->ScheduleExit();
  }

  std::vector<Step> m_Steps;
  std::size_t m_Next = 0;
  int m_Ticks = 0;
  int m_Unwind = 0;
  wxTimer m_Timer;
  wxGUIEventLoop* m_Loop = nullptr;
};

}  // namespace PopupOnScreen
