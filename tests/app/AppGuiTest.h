#pragma once
// Shared by the application shell's window tests: a fresh Select window as
// start-up makes it, data files in a temporary folder, and the boxes and the
// file dialog of the Select window as the tests expect them.

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <filesystem>
#include <string>

#include "app/ChildFrames.h"
#include "app/CommandIds.h"
#include "app/PelvoxApp.h"
#include "app/SelectFrame.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/TestFiles.h"

namespace AppGuiTest {

// The "Select new file?" question, answered with wxID_YES, wxID_NO or wxID_CANCEL.
inline ModalExpect::ExpectBox selectNewFile(int answer) {
  return ModalExpect::ExpectBox(
             "Select new file?",
             "Selecting a new file will close all other open Classify windows. Do you want to proceed?",
             ModalExpect::StyleBits{wxYES_NO | wxCANCEL, wxICON_ERROR | wxICON_WARNING | wxOK}, answer)
      .Describe("Select new file?");
}

// The Select window's "Open data file" dialog, answered with `path` (or
// cancelled).
inline ModalExpect::ExpectFileDialog dataFileDialog(const std::string& path, int answer = wxID_OK) {
  return ModalExpect::ExpectFileDialog(path, answer)
      .titled("Open data file")
      .filters("CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt|All files (*.*)|*.*", 0)
      .styled(wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_SAVE)
      .from(ChildFrames::m_Select);
}

// A test that starts with no windows, an empty store and a temporary folder
// for data files (its canonical path, as the program records it).
class DataFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    GuiTest::destroyAllWindows();
    TestFiles::resetDataStore();
    ChildFrames::resetLastChild();
    m_Dir = std::filesystem::canonical(TestFiles::makeTempDir()).string();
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

  static wxTopLevelWindow* classifyWindow() { return GuiTest::findTopLevel("Classify Variables"); }

  std::string m_Dir;
};

// The same with a fresh Select window, made as start-up makes it.
class SelectWindow : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    m_Select = PelvoxApp::openSelectWindow();
    GuiTest::flush();
  }

  void pressSelectFile() {
    GuiTest::clickButton(m_Select, CommandId::SelectFile);
    GuiTest::flush();
  }

  static wxTopLevelWindow* selectWindow() { return GuiTest::findTopLevel("PELVOX"); }

  SelectFrame* m_Select = nullptr;
};

}  // namespace AppGuiTest
