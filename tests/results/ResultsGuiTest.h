#pragma once
// Shared by the results tests: modal boxes answered and checked, a clean
// per-test user folder, and a data store and Model Creation window statics
// as at start-up.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>  // also declares the generic box
#include <wx/utils.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "results/TextWindow.h"
#include "support/GuiTest.h"

namespace ResultsGuiTest {

// Turns a toolkit assertion or an unexpected modal box into a test failure
// and dismisses the box, instead of showing it and waiting for a user.
class FailingHook;

}  // namespace ResultsGuiTest

#include <wx/testing.h>

namespace ResultsGuiTest {

class FailingHook : public wxTestingModalHook {
 public:
  FailingHook(const char* file, int line, const char* func) : wxTestingModalHook(file, line, func) {}

 protected:
  int Enter(wxDialog* dlg) override {
    const int answer = wxTestingModalHook::Enter(dlg);
    return answer == wxID_NONE ? wxID_CANCEL : answer;
  }
  void ReportFailure(const wxString& msg) override { ADD_FAILURE() << msg.utf8_string(); }
};

// A message box with this caption, text (unless `anyText`) and buttons and
// icon; answered with `answer` (wxID_OK, wxID_YES, ...). The text shown is
// copied to `*shown` when given.
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
 public:
  ExpectBox(std::string caption, std::string text, long style, int answer = wxID_OK,
            std::string* shown = nullptr, bool anyText = false)
      : m_Caption(std::move(caption)),
        m_Text(std::move(text)),
        m_Style(style),
        m_Answer(answer),
        m_Shown(shown),
        m_AnyText(anyText) {}

  // The box must have this window as its parent.
  ExpectBox from(wxWindow* parent) const {
    ExpectBox copy(*this);
    copy.m_Parent = parent;
    return copy;
  }

  // Runs `check` while the box is up, before it is answered.
  ExpectBox whenShown(std::function<void(wxMessageDialog*)> check) const {
    ExpectBox copy(*this);
    copy.m_WhenShown = std::move(check);
    return copy;
  }

  static ExpectBox capture(std::string caption, long style, std::string* shown) {
    return ExpectBox(std::move(caption), "", style, wxID_OK, shown, true);
  }

 protected:
  int OnInvoked(wxMessageDialog* dlg) const override {
    const long relevant = wxOK | wxCANCEL | wxYES_NO | wxICON_MASK;
    EXPECT_EQ(m_Caption, dlg->GetTitle().utf8_string());
    if (!m_AnyText) {
      EXPECT_EQ(m_Text, dlg->GetMessage().utf8_string());
    }
    EXPECT_EQ(m_Style & relevant, dlg->GetMessageDialogStyle() & relevant) << "style of box " << m_Caption;
    if (m_Parent) {
      EXPECT_EQ(m_Parent, dlg->GetParent()) << "parent of box " << m_Caption;
    }
    if (m_WhenShown) m_WhenShown(dlg);
    if (m_Shown) *m_Shown = dlg->GetMessage().utf8_string();
    return m_Answer;
  }
  wxString GetDefaultDescription() const override { return "message box \"" + m_Caption + "\""; }

 private:
  std::string m_Caption;
  std::string m_Text;
  long m_Style;
  int m_Answer;
  std::string* m_Shown;
  bool m_AnyText;
  wxWindow* m_Parent = nullptr;
  std::function<void(wxMessageDialog*)> m_WhenShown;
};

// The text window (a summary) with this caption and text, closed with its
// Close button. The text shown is copied to `*shown` when given.
class ExpectTextWindow : public wxExpectModalBase<TextWindow, ExpectTextWindow> {
 public:
  ExpectTextWindow(std::string caption, std::string text, std::string* shown = nullptr, bool anyText = false)
      : m_Caption(std::move(caption)), m_Text(std::move(text)), m_Shown(shown), m_AnyText(anyText) {}

  ExpectTextWindow from(wxWindow* parent) const {
    ExpectTextWindow copy(*this);
    copy.m_Parent = parent;
    return copy;
  }

  static ExpectTextWindow capture(std::string caption, std::string* shown) {
    return ExpectTextWindow(std::move(caption), "", shown, true);
  }

 protected:
  int OnInvoked(TextWindow* window) const override {
    EXPECT_EQ(m_Caption, window->GetTitle().utf8_string());
    if (!m_AnyText) {
      EXPECT_EQ(m_Text, window->getText().utf8_string());
    }
    if (m_Parent) {
      EXPECT_EQ(m_Parent, window->GetParent()) << "parent of window " << m_Caption;
    }
    if (m_Shown) *m_Shown = window->getText().utf8_string();
    return wxID_CLOSE;
  }
  wxString GetDefaultDescription() const override { return "text window \"" + m_Caption + "\""; }

 private:
  std::string m_Caption;
  std::string m_Text;
  std::string* m_Shown;
  bool m_AnyText;
  wxWindow* m_Parent = nullptr;
};

// A picture of a box with this text as the program shows it. The toolkit's
// native box cannot be answered from inside its own loop, so the generic box
// with the same text, caption and style stands in for it.
inline void screenshotOfBox(wxWindow* parent, const std::string& text, const std::string& caption, long style,
                            const std::string& path) {
  wxGenericMessageDialog box(parent, wxString::FromUTF8(text), wxString::FromUTF8(caption), style);
  box.CallAfter([&box, path] {
    GuiTest::screenshot(path);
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
    GuiTest::screenshot(path);
    window.EndModal(wxID_CLOSE);
  });
  window.ShowModal();
  GuiTest::flush();
}

// The file dialog answered with `path`. The toolkit's GTK file chooser
// selects a file given to it only once it has read the folder, so events are
// handled until the dialog reports the path (a few seconds at most).
class ExpectFile : public wxExpectModalBase<wxFileDialog, ExpectFile> {
 public:
  explicit ExpectFile(std::string path) : m_Path(std::move(path)) {}

 protected:
  int OnInvoked(wxFileDialog* dlg) const override {
    dlg->SetPath(wxString::FromUTF8(m_Path));
    for (int round = 0; round < 200 && dlg->GetPath().empty(); ++round) {
      wxTheApp->ProcessPendingEvents();
      wxYield();
      wxMilliSleep(10);
    }
    EXPECT_EQ(m_Path, dlg->GetPath().utf8_string());
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return "file dialog answered with " + m_Path; }

 private:
  std::string m_Path;
};

// Handles events until `done` holds, for a few seconds at most; whether it
// holds is for the caller to check.
inline bool handleEventsUntil(const std::function<bool()>& done) {
  for (int round = 0; round < 500 && !done(); ++round) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxMilliSleep(10);
  }
  return done();
}

// Stands for "no box at all": any box shown fails its caption check.
inline ExpectBox noBox() { return ExpectBox("(no box expected)", "", 0).Optional(); }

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

// Every wxTEST_DIALOG in the results tests uses the failing hook.
#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS ResultsGuiTest::FailingHook
