// A test-only driver of a Windows program's windows from outside it, for
// the black-box run of the installed pelvox.exe under Wine
// (scripts/test-windows-gui). It works as assistive tools do: it finds
// windows by their titles and controls by their labels and sends them what
// a click or a key sends. One step per run; every wait polls with a bound.
//   GuiDriver window TITLE          waits for a visible window so titled
//   GuiDriver gone TITLE            waits until no such window is left
//   GuiDriver press TITLE LABEL     presses the window's button so labelled
//   GuiDriver text TITLE PART       waits for a control whose text holds PART
//   GuiDriver keys TITLE KEY...     brings the window to the front and types
//                                   keys as the keyboard does: tab, shift+tab,
//                                   alt+LETTER
//   GuiDriver focus TITLE LABEL     waits until the control so labelled has
//                                   the window's keyboard focus
//   GuiDriver focusclass TITLE CLASS  waits until a control of that window
//                                   class (ComboBox, say) has the focus
//   GuiDriver menu KEY...           waits for an open popup menu and sends it
//                                   keys: down, up, right, left, return, escape
//   GuiDriver close TITLE           asks the window to close
//   GuiDriver list                  prints the titles of the visible windows
// Exit status 0 on success, 1 when the wait ran out (after PELVOX_DRIVER_SECONDS, 120 by default).
#include <windows.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

std::wstring wide(const char* text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring converted(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, converted.data(), size);
  converted.resize(static_cast<std::size_t>(size > 0 ? size - 1 : 0));
  return converted;
}

std::string narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string converted(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, converted.data(), size, nullptr, nullptr);
  converted.resize(static_cast<std::size_t>(size > 0 ? size - 1 : 0));
  return converted;
}

std::wstring textOf(HWND window) {
  wchar_t buffer[4096];
  const int length = GetWindowTextW(window, buffer, 4096);
  return std::wstring(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::wstring classOf(HWND window) {
  wchar_t buffer[256];
  const int length = GetClassNameW(window, buffer, 256);
  return std::wstring(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

// Polls until the condition holds or the bound runs out.
template <typename Condition>
bool waitFor(Condition condition) {
  const char* bound = std::getenv("PELVOX_DRIVER_SECONDS");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(bound ? std::atoi(bound) : 120);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

struct Search {
  std::wstring title;
  std::wstring className;  // empty: any
  HWND found = nullptr;
};

BOOL CALLBACK matchTopLevel(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  if (!IsWindowVisible(window)) return TRUE;
  if (!search->className.empty() && classOf(window) != search->className) return TRUE;
  if (!search->title.empty() && textOf(window) != search->title) return TRUE;
  search->found = window;
  return FALSE;
}

HWND topLevel(const std::wstring& title, const std::wstring& className = L"") {
  Search search{title, className};
  EnumWindows(matchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> children(HWND parent) {
  std::vector<HWND> all;
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

HWND childLabelled(HWND parent, const std::wstring& label) {
  for (HWND child : children(parent))
    if (textOf(child) == label) return child;
  return nullptr;
}

bool childHolds(HWND parent, const std::wstring& part) {
  for (HWND child : children(parent))
    if (textOf(child).find(part) != std::wstring::npos) return true;
  return false;
}

// What a click on a button tells its window (as the button itself does),
// with the window brought to the front first, as a click brings it (a popup
// menu opens only from the window in front).
bool press(HWND button) {
  const HWND parent = GetParent(button);
  const HWND topLevel = GetAncestor(button, GA_ROOT);
  SetForegroundWindow(topLevel);
  if (!waitFor([&] { return GetForegroundWindow() == topLevel; })) return false;
  return PostMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                      reinterpret_cast<LPARAM>(button));
}

const std::map<std::string, WPARAM> kKeys = {{"down", VK_DOWN}, {"up", VK_UP},         {"right", VK_RIGHT},
                                             {"left", VK_LEFT}, {"return", VK_RETURN}, {"escape", VK_ESCAPE}};

// The control that has the keyboard focus in the window's thread.
HWND focusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

void sendKey(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof(input));
}

// One key as the keyboard types it, with a modifier held down around it.
bool typeKey(const std::string& name) {
  WORD modifier = 0;
  std::string key = name;
  if (key.rfind("shift+", 0) == 0) {
    modifier = VK_SHIFT;
    key = key.substr(6);
  } else if (key.rfind("alt+", 0) == 0) {
    modifier = VK_MENU;
    key = key.substr(4);
  }
  WORD code = 0;
  if (key == "tab")
    code = VK_TAB;
  else if (key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0])))
    code = static_cast<WORD>(std::toupper(static_cast<unsigned char>(key[0])));
  else
    return false;
  if (modifier) sendKey(modifier, false);
  sendKey(code, false);
  sendKey(code, true);
  if (modifier) sendKey(modifier, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return true;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "GuiDriver: %s\n", what.c_str());
  return 1;
}

int menuKeys(int count, char** keys) {
  HWND menu = nullptr;
  if (!waitFor([&] { return (menu = topLevel(L"", L"#32768")) != nullptr; })) return fail("no popup menu");
  for (int i = 0; i < count; ++i) {
    const auto key = kKeys.find(keys[i]);
    if (key == kKeys.end()) return fail(std::string("unknown key ") + keys[i]);
    // The menu's own loop reads the keys from the queue of the program's thread.
    const HWND open = topLevel(L"", L"#32768");
    if (!open) return fail("the popup menu closed before " + std::string(keys[i]));
    PostMessageW(open, WM_KEYDOWN, key->second, 1);
    PostMessageW(open, WM_KEYUP, key->second, 0xC0000001);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return 0;
}

int listWindows() {
  EnumWindows(
      [](HWND window, LPARAM) {
        if (IsWindowVisible(window))
          std::printf("%ls [%ls]\n", textOf(window).c_str(), classOf(window).c_str());
        return TRUE;
      },
      0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail("no step");
  const std::string step = argv[1];
  const std::wstring title = argc > 2 ? wide(argv[2]) : L"";
  HWND window = nullptr;
  const auto findWindow = [&] { return (window = topLevel(title)) != nullptr; };
  if (step == "menu") return menuKeys(argc - 2, argv + 2);
  if (step == "list") return listWindows();
  if (argc < 3) return fail("no title");
  if (step == "gone") return waitFor([&] { return topLevel(title) == nullptr; }) ? 0 : fail("still open");
  if (!waitFor(findWindow)) return fail("no window " + std::string(argv[2]));
  if (step == "window") return 0;
  if (step == "close") return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : fail("cannot close");
  if (argc < 4) return fail("too few words for " + step);
  const std::wstring what = wide(argv[3]);
  if (step == "press") {
    HWND button = nullptr;
    if (!waitFor([&] { return (button = childLabelled(window, what)) != nullptr; }))
      return fail("no button " + std::string(argv[3]));
    return press(button) ? 0 : fail("cannot bring the window to the front");
  }
  if (step == "keys") {
    SetForegroundWindow(window);
    if (!waitFor([&] { return GetForegroundWindow() == window; }))
      return fail("cannot bring the window to the front");
    for (int i = 3; i < argc; ++i)
      if (!typeKey(argv[i])) return fail(std::string("unknown key ") + argv[i]);
    return 0;
  }
  if (step == "focus") {
    if (waitFor([&] { return textOf(focusOf(window)) == what; })) return 0;
    return fail("no focus on \"" + std::string(argv[3]) + "\": it is on a control labelled \"" +
                narrow(textOf(focusOf(window))) + "\"");
  }
  if (step == "focusclass") {
    if (waitFor([&] { return classOf(focusOf(window)) == what; })) return 0;
    return fail("no focus on a control of class " + std::string(argv[3]) + ": it is on one of class \"" +
                narrow(classOf(focusOf(window))) + "\"");
  }
  if (step == "text")
    return waitFor([&] { return childHolds(window, what); }) ? 0 : fail("no text " + std::string(argv[3]));
  return fail("unknown step " + step);
}
