#pragma once
// Shared by the application shell's window tests: a fresh Select window as
// start-up makes it, data files in a temporary folder, and expectations that
// check the text of the message boxes and the file dialog they answer.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace AppGuiTest {
class Hook;
}
#define wxTEST_DIALOG_HOOK_CLASS AppGuiTest::Hook
#include <wx/testing.h>

#include <string>

#include "app/ChildFrames.h"
#include "app/CommandIds.h"
#include "app/PelvoxApp.h"
#include "app/SelectFrame.h"
#include "support/GuiTest.h"
#include "support/TestFiles.h"

namespace AppGuiTest {

// An unexpected modal box fails the test and is cancelled instead of
// waiting for a user.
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

// Runs `code`; any modal box it shows fails the test.
template <class Code>
void withoutDialogs(Code code) {
  Hook hook(__FILE__, __LINE__, "withoutDialogs");
  code();
  hook.CheckUnmetExpectations();
}

// Answers a message box after checking its title, text and style bits:
// every bit of `required` must be set, no bit of `forbidden`.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
 public:
  ExpectMessage(std::string title, std::string message, int answer, long required, long forbidden = 0)
      : m_Title(std::move(title)),
        m_Message(std::move(message)),
        m_Answer(answer),
        m_Required(required),
        m_Forbidden(forbidden) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(dialog->GetTitle().ToStdString(), m_Title);
    EXPECT_EQ(dialog->GetMessage().ToStdString(), m_Message);
    const long style = dialog->GetMessageDialogStyle();
    EXPECT_EQ(style & m_Required, m_Required) << "style " << std::hex << style;
    EXPECT_EQ(style & m_Forbidden, 0) << "style " << std::hex << style;
    return m_Answer;
  }

 private:
  std::string m_Title;
  std::string m_Message;
  int m_Answer;
  long m_Required;
  long m_Forbidden;
};

// The "Select new file?" question, answered with wxID_YES, wxID_NO or wxID_CANCEL.
inline ExpectMessage selectNewFile(int answer) {
  return ExpectMessage(
             "Select new file?",
             "Selecting a new file will close all other open Classify windows. Do you want to proceed?",
             answer, wxYES_NO | wxCANCEL, wxICON_ERROR | wxICON_WARNING | wxOK)
      .Describe("Select new file?");
}

// Answers the file dialog with `path` (or cancels it) after checking that it
// is the Select window's "Open data file" dialog.
class ExpectDataFileDialog : public wxExpectModalBase<wxFileDialog, ExpectDataFileDialog> {
 public:
  explicit ExpectDataFileDialog(std::string path, int answer = wxID_OK)
      : m_Path(std::move(path)), m_Answer(answer) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage(), "Open data file");
    EXPECT_EQ(dialog->GetWildcard(), "CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt|All files (*.*)|*.*");
    EXPECT_EQ(dialog->GetFilterIndex(), 0);
    EXPECT_EQ(dialog->GetWindowStyle() & (wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_SAVE),
              wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(dialog->GetParent(), ChildFrames::m_Select);
    if (m_Answer == wxID_OK) dialog->SetPath(m_Path);
    return m_Answer;
  }

 private:
  std::string m_Path;
  int m_Answer;
};

// A test with a fresh Select window, made as start-up makes it, and a
// temporary folder for data files.
class SelectWindow : public testing::Test {
 protected:
  void SetUp() override {
    GuiTest::destroyAllWindows();
    TestFiles::resetDataStore();
    ChildFrames::resetLastChild();
    m_Dir = TestFiles::makeTempDir();
    m_Select = PelvoxApp::openSelectWindow();
    GuiTest::flush();
  }
  void TearDown() override {
    GuiTest::destroyAllWindows();
    TestFiles::removeAll(m_Dir);
  }

  std::string writeData(const std::string& name, const std::string& content) {
    const std::string path = m_Dir + "/" + name;
    TestFiles::writeFile(path, content);
    return path;
  }

  void pressSelectFile() {
    GuiTest::clickButton(m_Select, CommandId::SelectFile);
    GuiTest::flush();
  }

  static wxTopLevelWindow* classifyWindow() { return GuiTest::findTopLevel("Classify Variables"); }
  static wxTopLevelWindow* selectWindow() { return GuiTest::findTopLevel("PELVOX"); }

  std::string m_Dir;
  SelectFrame* m_Select = nullptr;
};

}  // namespace AppGuiTest
