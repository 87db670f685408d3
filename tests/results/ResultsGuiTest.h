#pragma once
// Shared by the results tests: pictures of boxes and text windows as the
// program shows them, toolkit assertions as failures, and a clean per-test
// user folder.

#include <gtest/gtest.h>
#include <wx/msgdlg.h>  // also declares the generic box

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "results/TextWindow.h"
#include "support/GuiTest.h"
#include "support/WaitFor.h"

namespace ResultsGuiTest {

// A picture of a box with this text as the program shows it. The toolkit's
// native box cannot be answered from inside its own loop, so the generic box
// The picture is taken once the window is on the screen and the window
// manager has let it be for a moment (it places a new window itself).
inline void pictureWhenShown(wxWindow& window, const std::string& path) {
  WaitFor("the window on the screen", [&window] { return window.IsShownOnScreen(); });
  wxPoint last(-1, -1);
  WaitFor("the window in its place", [&window, &last] {
    const wxPoint now = window.GetScreenPosition();
    const bool settled = now == last;
    last = now;
    wxMilliSleep(50);
    return settled;
  });
  GuiTest::screenshot(path);
}

// with the same text, caption and style stands in for it.
inline void screenshotOfBox(wxWindow* parent, const std::string& text, const std::string& caption, long style,
                            const std::string& path) {
  wxGenericMessageDialog box(parent, wxString::FromUTF8(text), wxString::FromUTF8(caption), style);
  box.CallAfter([&box, path] {
    pictureWhenShown(box, path);
    box.EndModal(wxID_OK);
  });
  box.ShowModal();
  GuiTest::flush();
}

// A picture of a text window (a summary) as the program shows it.
inline void screenshotOfTextWindow(wxWindow* parent, const std::string& text, const std::string& caption,
                                   const std::string& path) {
  TextWindow window(parent, wxString::FromUTF8(text), wxString::FromUTF8(caption));
  window.CallAfter([&window, path] {
    pictureWhenShown(window, path);
    window.EndModal(wxID_CLOSE);
  });
  window.ShowModal();
  GuiTest::flush();
}

// Presses the Summary or Comparison button `id` of `results` and gives the
// text of the window it opens, titled `title`, beside the Results window,
// which stays usable; the window is then closed.
inline std::string pressForWindowText(wxWindow* results, int id, const std::string& title) {
  GuiTest::clickButton(results, id);
  auto* window = dynamic_cast<TextWindow*>(GuiTest::findTopLevel(wxString::FromUTF8(title)));
  if (!window) {
    ADD_FAILURE() << "no window \"" << title << "\"";
    return {};
  }
  EXPECT_FALSE(window->IsModal()) << title;
  EXPECT_EQ(results, window->GetParent()) << title;
  const std::string text = window->getText().utf8_string();
  window->Close();
  WaitFor("the window to close", [&title] { return !GuiTest::findTopLevel(wxString::FromUTF8(title)); });
  return text;
}

inline void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << cond.utf8_string() << " " << msg.utf8_string() << " at "
                << file.utf8_string() << ":" << line << " in " << func.utf8_string();
}

// Points HOME, XDG_CONFIG_HOME and USERPROFILE at a folder of the test for
// as long as it lives, then puts them back.
class UserFolder {
 public:
  explicit UserFolder(const std::string& folder) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      m_Saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      setenv(name, folder.c_str(), 1);
    }
  }
  ~UserFolder() {
    for (const auto& [name, value] : m_Saved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  UserFolder(const UserFolder&) = delete;
  UserFolder& operator=(const UserFolder&) = delete;

 private:
  static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "USERPROFILE"};
  std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

}  // namespace ResultsGuiTest
