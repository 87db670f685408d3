#pragma once
// The GUI tests' answers to modal windows, one expectation per kind of
// window, as wxWidgets' own tests write them (tests/controls/dialogtest.cpp):
//
//   wxTEST_DIALOG(code that shows boxes, ModalExpect::ExpectBox(...), ...);
//
// Every wxTEST_DIALOG of a file that includes this header uses
// ModalExpect::Hook: a failed expectation is a test failure, and a window
// nobody expected fails the test and is cancelled instead of waiting for a
// user.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "results/TextWindow.h"
#include "support/WaitFor.h"

namespace ModalExpect {

class Hook : public wxTestingModalHook {
 public:
  using wxTestingModalHook::wxTestingModalHook;

 protected:
  int Enter(wxDialog* dialog) override {
    const int answer = wxTestingModalHook::Enter(dialog);
    return answer == wxID_NONE ? wxID_CANCEL : answer;
  }
  void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

// Runs `code`; any modal window it shows fails the test (and is cancelled).
template <class Code>
void withoutDialogs(Code code) {
  Hook hook(__FILE__, __LINE__, "withoutDialogs");
  code();
  hook.CheckUnmetExpectations();
}

// What every expectation can check besides its own: the parent, and any
// further check a test runs while the window is up.
template <class Dialog, class Expectation>
class Base : public wxExpectModalBase<Dialog, Expectation> {
 public:
  // The window's parent must be `parent`.
  Expectation from(wxWindow* parent) const {
    return withParentCheck([parent](wxWindow* shown, const wxString& what) {
      EXPECT_EQ(parent, shown) << "parent of " << what.utf8_string();
    });
  }
  // The window must have no parent.
  Expectation withoutParent() const {
    return withParentCheck([](wxWindow* shown, const wxString& what) {
      EXPECT_EQ(nullptr, shown) << "parent of " << what.utf8_string();
    });
  }
  // The window's parent must be a `Parent`.
  template <class Parent>
  Expectation fromA() const {
    return withParentCheck([](wxWindow* shown, const wxString& what) {
      EXPECT_NE(nullptr, dynamic_cast<Parent*>(shown)) << "parent of " << what.utf8_string();
    });
  }
  // Runs `check` while the window is up, before it is answered.
  Expectation whenShown(std::function<void(Dialog*)> check) const {
    Expectation copy(self());
    copy.m_WhenShown = std::move(check);
    return copy;
  }

 protected:
  void checkParentAndMore(Dialog* dialog) const {
    if (m_ParentCheck) m_ParentCheck(dialog->GetParent(), this->GetDescription());
    if (m_WhenShown) m_WhenShown(dialog);
  }

 private:
  const Expectation& self() const { return *static_cast<const Expectation*>(this); }
  Expectation withParentCheck(std::function<void(wxWindow*, const wxString&)> check) const {
    Expectation copy(self());
    copy.m_ParentCheck = std::move(check);
    return copy;
  }

  std::function<void(wxWindow*, const wxString&)> m_ParentCheck;
  std::function<void(Dialog*)> m_WhenShown;
};

// The style bits a box must have and must not have; others are not checked.
struct StyleBits {
  long required;
  long forbidden = 0;
};

// A message box with this caption and text, answered with `answer`
// (wxID_OK, wxID_YES, ...). A style given as a number must match the box's
// buttons and icon exactly; given as StyleBits, only those bits are checked.
class ExpectBox : public Base<wxMessageDialog, ExpectBox> {
 public:
  ExpectBox(std::string caption, std::string text, long style, int answer = wxID_OK)
      : ExpectBox(std::move(caption), std::move(text), exactly(style), answer) {}
  ExpectBox(std::string caption, std::string text, StyleBits style, int answer = wxID_OK)
      : m_Caption(std::move(caption)), m_Text(std::move(text)), m_Style(style), m_Answer(answer) {}

  // A box with this caption and style whatever its text, which is copied to
  // `*shown`.
  static ExpectBox capture(std::string caption, long style, std::string* shown) {
    return ExpectBox(std::move(caption), "", style).anyText().copyTextTo(shown);
  }
  // Any message box, answered with `answer`; only what is added is checked.
  static ExpectBox any(int answer = wxID_OK) {
    ExpectBox box("", "", StyleBits{0}, answer);
    box.m_CheckCaption = false;
    return box.anyText();
  }

  // The box's text is not checked.
  ExpectBox anyText() const { return withText(Text::Any); }
  // The box's text need only begin with the text given.
  ExpectBox textStartsWith() const { return withText(Text::Beginning); }
  // The box's text is copied to `*shown`.
  ExpectBox copyTextTo(std::string* shown) const {
    ExpectBox copy(*this);
    copy.m_Shown = shown;
    return copy;
  }

 protected:
  int OnInvoked(wxMessageDialog* box) const override {
    const std::string text = box->GetMessage().utf8_string();
    if (m_CheckCaption) {
      EXPECT_EQ(m_Caption, box->GetTitle().utf8_string());
    }
    if (m_TextCheck == Text::Exact) {
      EXPECT_EQ(m_Text, text);
    }
    if (m_TextCheck == Text::Beginning) {
      EXPECT_EQ(0u, text.rfind(m_Text, 0)) << text;
    }
    const long style = box->GetMessageDialogStyle();
    EXPECT_EQ(m_Style.required, style & m_Style.required)
        << "style " << std::hex << style << " of box " << m_Caption;
    EXPECT_EQ(0, style & m_Style.forbidden) << "style " << std::hex << style << " of box " << m_Caption;
    checkParentAndMore(box);
    if (m_Shown) *m_Shown = text;
    return m_Answer;
  }
  wxString GetDefaultDescription() const override {
    return m_CheckCaption ? wxString::FromUTF8("message box \"" + m_Caption + "\"") : wxString("message box");
  }

 private:
  enum class Text { Exact, Beginning, Any };

  // The bits that make a box's buttons and icon.
  static StyleBits exactly(long style) {
    const long relevant = wxOK | wxCANCEL | wxYES_NO | wxICON_MASK;
    return {style & relevant, relevant & ~style};
  }
  ExpectBox withText(Text check) const {
    ExpectBox copy(*this);
    copy.m_TextCheck = check;
    return copy;
  }

  std::string m_Caption;
  std::string m_Text;
  StyleBits m_Style;
  int m_Answer;
  bool m_CheckCaption = true;
  Text m_TextCheck = Text::Exact;
  std::string* m_Shown = nullptr;
};

// Stands for "no box at all" where wxTEST_DIALOG needs an expectation: any
// box shown fails its caption check.
inline ExpectBox noBox() { return ExpectBox("(no box expected)", "", 0).Optional(); }

// A text window (a summary, the comparison) with this caption and text,
// closed with its Close button.
class ExpectTextWindow : public Base<TextWindow, ExpectTextWindow> {
 public:
  ExpectTextWindow(std::string caption, std::string text)
      : m_Caption(std::move(caption)), m_Text(std::move(text)) {}

  // A text window with this caption whatever its text, which is copied to
  // `*shown`.
  static ExpectTextWindow capture(std::string caption, std::string* shown) {
    ExpectTextWindow window(std::move(caption), "");
    window.m_AnyText = true;
    window.m_Shown = shown;
    return window;
  }

 protected:
  int OnInvoked(TextWindow* window) const override {
    EXPECT_EQ(m_Caption, window->GetTitle().utf8_string());
    if (!m_AnyText) {
      EXPECT_EQ(m_Text, window->getText().utf8_string());
    }
    checkParentAndMore(window);
    if (m_Shown) *m_Shown = window->getText().utf8_string();
    return wxID_CLOSE;
  }
  wxString GetDefaultDescription() const override {
    return wxString::FromUTF8("text window \"" + m_Caption + "\"");
  }

 private:
  std::string m_Caption;
  std::string m_Text;
  bool m_AnyText = false;
  std::string* m_Shown = nullptr;
};

// A file dialog answered with `path` and `answer` (the path is given to the
// dialog only with wxID_OK). Its message, filters and style are checked
// when given.
class ExpectFileDialog : public Base<wxFileDialog, ExpectFileDialog> {
 public:
  explicit ExpectFileDialog(wxString path, int answer = wxID_OK)
      : m_Path(std::move(path)), m_Answer(answer) {}

  ExpectFileDialog titled(wxString message) const {
    ExpectFileDialog copy(*this);
    copy.m_Message = std::move(message);
    return copy;
  }
  // These filters, the one at `index` chosen.
  ExpectFileDialog filters(wxString wildcard, int index) const {
    ExpectFileDialog copy(*this);
    copy.m_Wildcard = std::move(wildcard);
    copy.m_FilterIndex = index;
    return copy;
  }
  // The style bits within `mask` are exactly `style`.
  ExpectFileDialog styled(long style, long mask) const {
    ExpectFileDialog copy(*this);
    copy.m_Style = StyleBits{style, mask & ~style};
    return copy;
  }
  // The GTK file chooser selects a file given to it only once it has read
  // the folder: events are handled until the dialog reports the path, which
  // must be the one given.
  ExpectFileDialog untilChosen() const {
    ExpectFileDialog copy(*this);
    copy.m_UntilChosen = true;
    return copy;
  }

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    if (m_Message) {
      EXPECT_EQ(*m_Message, dialog->GetMessage());
    }
    if (m_Wildcard) {
      EXPECT_EQ(*m_Wildcard, dialog->GetWildcard());
    }
    if (m_FilterIndex) {
      EXPECT_EQ(*m_FilterIndex, dialog->GetFilterIndex());
    }
    if (m_Style) {
      EXPECT_EQ(m_Style->required, dialog->GetWindowStyle() & (m_Style->required | m_Style->forbidden));
    }
    checkParentAndMore(dialog);
    if (m_Answer != wxID_OK) return m_Answer;
    dialog->SetPath(m_Path);
    if (m_UntilChosen) {
      WaitFor("the file chooser to report " + m_Path.utf8_string(),
              [dialog] { return !dialog->GetPath().empty(); });
      EXPECT_EQ(m_Path.utf8_string(), dialog->GetPath().utf8_string());
    }
    return m_Answer;
  }
  wxString GetDefaultDescription() const override {
    return m_Answer == wxID_OK ? "file dialog answered with " + m_Path : wxString("file dialog, cancelled");
  }

 private:
  wxString m_Path;
  int m_Answer;
  std::optional<wxString> m_Message;
  std::optional<wxString> m_Wildcard;
  std::optional<int> m_FilterIndex;
  std::optional<StyleBits> m_Style;
  bool m_UntilChosen = false;
};

// A folder chooser answered with `path`, or cancelled when it is empty. Its
// message, style bits and starting folder are checked when given.
class ExpectDirDialog : public Base<wxDirDialog, ExpectDirDialog> {
 public:
  explicit ExpectDirDialog(std::string path) : m_Path(std::move(path)) {}

  ExpectDirDialog titled(std::string message) const {
    ExpectDirDialog copy(*this);
    copy.m_Message = std::move(message);
    return copy;
  }
  // Every bit of `style` is set.
  ExpectDirDialog styled(long style) const {
    ExpectDirDialog copy(*this);
    copy.m_Style = style;
    return copy;
  }
  // The chooser starts with no folder given.
  ExpectDirDialog startingEmpty() const {
    ExpectDirDialog copy(*this);
    copy.m_StartingEmpty = true;
    return copy;
  }

 protected:
  int OnInvoked(wxDirDialog* dialog) const override {
    if (m_Message) {
      EXPECT_EQ(*m_Message, dialog->GetMessage().utf8_string());
    }
    if (m_Style) {
      EXPECT_TRUE((dialog->GetWindowStyle() & *m_Style) == *m_Style);
    }
    if (m_StartingEmpty) {
      EXPECT_TRUE(dialog->GetPath().empty());
    }
    checkParentAndMore(dialog);
    if (m_Path.empty()) return wxID_CANCEL;
    acceptNative(dialog);
    EXPECT_EQ(m_Path, dialog->GetPath().utf8_string());
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override {
    return wxString::FromUTF8("folder chooser answered with " + m_Path);
  }

 private:
  // The GTK chooser takes its answer from its own widget: the folder is
  // selected there and the chooser's OK sent to it, as a user's click does.
  // GTK is reached through the loaded library, as the tests are not linked
  // against it directly.
  void acceptNative(wxDirDialog* dialog) const {
    using SelectFolder = int (*)(void*, const char*);
    using Respond = void (*)(void*, int);
    using GetFile = char* (*)(void*);
    auto select = reinterpret_cast<SelectFolder>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_set_current_folder"));
    auto current = reinterpret_cast<GetFile>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_filename"));
    auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    ASSERT_TRUE(select && current && respond);
    select(dialog->GetHandle(), m_Path.c_str());
    WaitFor("the folder chooser to show " + m_Path, [&] {
      char* now = current(dialog->GetHandle());
      const bool there = now && m_Path == now;
      std::free(now);
      return there;
    });
    constexpr int kGtkResponseAccept = -3;
    respond(dialog->GetHandle(), kGtkResponseAccept);
  }

  std::string m_Path;
  std::optional<std::string> m_Message;
  std::optional<long> m_Style;
  bool m_StartingEmpty = false;
};

}  // namespace ModalExpect

#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS ModalExpect::Hook
