/*
 * Drives the Select window through its button, its menu events and SelectFrame's own functions,
 * and reads the outcome from the open top-level windows, ChildFrames and the LMMdata store.
 * wxTEST_DIALOG names the dialogs an action must bring up, in their order; a missing or an
 * additional one fails the test. SelectFile starts from a fresh window and an empty store, and
 * SelectNewFile from there with a first file already opened. The ProgramFilesCheck tests call
 * static functions and need no window, while the last tests change the process's character set for
 * their own duration.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <clocale>
#include <string>
#include <vector>

#include "AppGuiTest.h"
#include "PelvoxConfig.h"
#include "app/CommandIds.h"
#include "classify/ClassifyFrame.h"
#include "data/LMMdata.h"
#include "support/ModalExpect.h"

using AppGuiTest::dataFileDialog;
using AppGuiTest::selectNewFile;
using ModalExpect::ExpectBox;
using ModalExpect::StyleBits;
using Titles = std::vector<std::string>;

namespace {

class SelectFile : public AppGuiTest::SelectWindow {
 protected:
  // Presses Select File, answering the file dialog with `path`.
  void chooseThroughDialog(const std::string& path) {
    // pressSelectFile flushes the pending events, so a Classify window opened by the choice can be
    // looked up as soon as this returns.
    wxTEST_DIALOG(pressSelectFile(), dataFileDialog(path).Describe("Open data file"));
  }
};

TEST_F(SelectFile, StartUpWindow) {
  ASSERT_EQ(selectWindow(), m_Select);
  EXPECT_TRUE(m_Select->IsShown());
  EXPECT_EQ(m_Select->GetParent(), nullptr);
  EXPECT_EQ(ChildFrames::m_Select, m_Select);
  EXPECT_EQ(ChildFrames::getLastChild(), nullptr);
  wxStatusBar* status = m_Select->GetStatusBar();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetFieldsCount(), 1);
  EXPECT_EQ(status->GetStatusText(), "Welcome to Pelvox");
  EXPECT_TRUE(m_Select->GetIcon().IsOk());

  auto* button = dynamic_cast<wxButton*>(m_Select->FindWindow(CommandId::SelectFile));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetLabel(), "&Select File");
  EXPECT_EQ(button->GetPosition(), wxPoint(220, 80));
  EXPECT_EQ(button->GetSize(), GuiTest::dipsOrBest(button, wxSize(140, 30)));
  const wxSize client = m_Select->GetClientSize();
  // The client area must hold the whole button: 220 + 140 = 360 across and 80 + 30 = 110 down.
  EXPECT_GE(client.x, 360);
  EXPECT_GE(client.y, 110);
}

TEST_F(SelectFile, ThroughTheDialogOpensTheClassifyWindow) {
  const std::string path = writeData("rt.csv", "rt;subject;item;cond\n500;1;1;a\n");
  chooseThroughDialog(path);

  EXPECT_EQ(LMMdata::m_InputFilePath, path);
  EXPECT_EQ(LMMdata::m_ColumnTitleVec, (Titles{"rt", "subject", "item", "cond"}));
  EXPECT_EQ(LMMdata::m_Separator, ";");
  wxTopLevelWindow* classify = classifyWindow();
  ASSERT_NE(classify, nullptr);
  EXPECT_EQ(ChildFrames::getLastChild(), classify);
  // As a child of the Select window, the Classify window is destroyed together with it, which
  // ClosingTheSelectWindowTakesTheClassifyWindowWithIt relies on.
  EXPECT_EQ(classify->GetParent(), m_Select);
  EXPECT_TRUE(classify->IsShown());
  auto* frame = dynamic_cast<wxFrame*>(classify);
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->GetStatusBar(), nullptr);
  EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 1);
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(), "Please classify the variables");
  EXPECT_EQ(dynamic_cast<ClassifyFrame*>(classify)->m_VariableCount, 4u);
  EXPECT_EQ(selectWindow(), m_Select);
}

TEST_F(SelectFile, CancellingTheDialogChangesNothing) {
  wxTEST_DIALOG(pressSelectFile(), dataFileDialog("", wxID_CANCEL).Describe("Open data file"));
  // The store's value while no file has been chosen; the fixture's reset put it there, and a
  // cancelled dialog must leave it.
  EXPECT_EQ(LMMdata::m_InputFilePath, "_NO_PATH_ENTERED_");
  EXPECT_EQ(classifyWindow(), nullptr);
  EXPECT_EQ(ChildFrames::getLastChild(), nullptr);
  EXPECT_EQ(selectWindow(), m_Select);
}

// An empty file gives no column titles, but that is no reason to refuse it: the Classify window
// opens all the same and becomes the last child.
TEST_F(SelectFile, FileWithoutHeaderStillOpensTheClassifyWindow) {
  chooseThroughDialog(writeData("empty.csv", ""));
  EXPECT_TRUE(LMMdata::m_ColumnTitleVec.empty());
  ASSERT_NE(classifyWindow(), nullptr);
  EXPECT_EQ(ChildFrames::getLastChild(), classifyWindow());
}

// With a Classify window open, pressing Select File asks first.
class SelectNewFile : public SelectFile {
 protected:
  // The base must run first, as it makes the folder and the window used here. The second file is
  // only written, not opened; its other titles and its comma separator show later which file the
  // store holds. A failed assertion in SetUp keeps the test body from running.
  void SetUp() override {
    SelectFile::SetUp();
    m_Second = writeData("second.csv", "acc,subj\n1,2\n");
    chooseThroughDialog(writeData("first.csv", "rt;subject;item\n"));
    m_First = classifyWindow();
    ASSERT_NE(m_First, nullptr);
  }

  std::string m_Second;
  wxTopLevelWindow* m_First = nullptr;
};

TEST_F(SelectNewFile, YesReplacesTheClassifyWindow) {
  // The question comes before the file dialog, and the expectations must stand in that order.
  wxTEST_DIALOG(pressSelectFile(), selectNewFile(wxID_YES), dataFileDialog(m_Second));
  EXPECT_EQ(LMMdata::m_ColumnTitleVec, (Titles{"acc", "subj"}));
  EXPECT_EQ(LMMdata::m_Separator, ",");
  const std::vector<wxTopLevelWindow*> windows = GuiTest::topLevelWindows();
  // The Select window and the new Classify window; an old Classify window left open would make
  // three.
  ASSERT_EQ(windows.size(), 2u);
  wxTopLevelWindow* second = classifyWindow();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(dynamic_cast<ClassifyFrame*>(second)->m_VariableCount, 2u);
  EXPECT_EQ(ChildFrames::getLastChild(), second);
}

// After Yes the Classify window is gone even if no new file is chosen. The store is not cleared
// with it: it still holds the first file's titles.
TEST_F(SelectNewFile, YesThenCancelLeavesNoClassifyWindow) {
  wxTEST_DIALOG(pressSelectFile(), selectNewFile(wxID_YES),
                dataFileDialog("", wxID_CANCEL).Describe("Open data file"));
  EXPECT_EQ(classifyWindow(), nullptr);
  EXPECT_EQ(ChildFrames::getLastChild(), nullptr);
  EXPECT_EQ(GuiTest::topLevelWindows(), (std::vector<wxTopLevelWindow*>{m_Select}));
  EXPECT_EQ(LMMdata::m_ColumnTitleVec, (Titles{"rt", "subject", "item"}));
}

// Only the question is expected, so a file dialog after it would fail the test. Both answers run
// in one test, the second on the window that the first left open; comparing with m_First shows
// that it is the same window and not a new one.
TEST_F(SelectNewFile, NoOrCancelKeepsTheClassifyWindowAndShowsNoDialog) {
  for (const int answer : {wxID_NO, wxID_CANCEL}) {
    wxTEST_DIALOG(pressSelectFile(), selectNewFile(answer));
    EXPECT_EQ(classifyWindow(), m_First) << answer;
    EXPECT_EQ(ChildFrames::getLastChild(), m_First) << answer;
    EXPECT_EQ(LMMdata::m_ColumnTitleVec, (Titles{"rt", "subject", "item"})) << answer;
  }
}

TEST_F(SelectNewFile, AfterTheClassifyWindowClosedNothingIsAsked) {
  m_First->Close();
  // Close does not delete a top-level window at once; wx does so when it handles pending events,
  // so the window lists are right only after the flush.
  GuiTest::flush();
  ASSERT_EQ(classifyWindow(), nullptr);
  EXPECT_EQ(ChildFrames::getLastChild(), nullptr);
  // chooseThroughDialog expects the file dialog alone, so a "Select new file?" question would fail
  // here.
  chooseThroughDialog(m_Second);
  EXPECT_NE(classifyWindow(), nullptr);
  EXPECT_EQ(LMMdata::m_ColumnTitleVec, (Titles{"acc", "subj"}));
}

TEST_F(SelectNewFile, ClosingTheSelectWindowTakesTheClassifyWindowWithIt) {
  // Sends the event that the Exit menu item would send, without opening the menu.
  wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
  m_Select->ProcessWindowEvent(exit);
  GuiTest::flush();
  // The fixture's m_Select now points to a destroyed window, so from here on only the window list
  // and ChildFrames are asked.
  EXPECT_TRUE(GuiTest::topLevelWindows().empty());
  EXPECT_EQ(ChildFrames::getLastChild(), nullptr);
  EXPECT_EQ(ChildFrames::m_Select, nullptr);
}

TEST(ProgramFilesCheck, MatchesOnlyTheExactPrefixWithSomethingAfterIt) {
  struct Case {
    const char* path;
    bool warns;
  };
  const Case cases[] = {
      {"C:\\Program Files\\x.csv", true},
      {"C:\\Program Files\\R\\data\\rt.csv", true},
      {"C:\\Program Files\\", false},
      {"C:\\Program Files", false},
      {"C:\\Program Files (x86)\\x.csv", false},
      {"c:\\program files\\x.csv", false},
      {"C:\\PROGRAM FILES\\x.csv", false},
      {"D:\\Program Files\\x.csv", false},
      {"C:/Program Files/x.csv", false},
      {"/home/ana/Program Files/x.csv", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SelectFrame::isUnderProgramFiles(c.path), c.warns) << c.path;
}

// Spelled out in full instead of taken from SelectFrame, so the test notices any change to the
// text. The two must agree character for character, line ends included; only the path and the help
// page's address are put in.
std::string expectedWarning(const std::string& path) {
  return "The data file you have chosen may be in Program Files.\n"
         "The full path is " +
         path +
         "\n"
         "\n"
         "If you are not an administarotr, you may not have permission to write to in this folder\n"
         "Lack of permssion would mean that Pelvox cannot write the necessary files \n"
         "For more information, please see the latest TroubleshootingFAQ.pdf available at " +
         std::string(PelvoxConfig::helpPageAddress) +
         "\n"
         "Press \"OK\" to continue anyway.\n"
         "Otherwise, press \"CANCEL\" and please try to move the data file to a location where you have "
         "permission to write.\n";
}

TEST(ProgramFilesCheck, WarningText) {
  const std::string path = "C:\\Program Files\\Study\\rt.csv";
  EXPECT_EQ(SelectFrame::programFilesWarning(path), expectedWarning(path));
}

ExpectBox programFilesBox(const std::string& path, int answer) {
  return ExpectBox("Space in file or folder name", expectedWarning(path),
                   StyleBits{wxOK | wxCANCEL, wxICON_ERROR | wxICON_WARNING | wxYES_NO}, answer)
      .Describe("Program Files warning");
}

TEST_F(SelectFile, ProgramFilesWarningCancelClosesTheProgramUnread) {
  const std::string path = "C:\\Program Files\\Study\\rt.csv";
  // Starts as the opposite of the expected result, so the check below cannot pass unless
  // openDataFile itself returned false.
  bool opened = true;
  wxTEST_DIALOG(opened = m_Select->openDataFile(path), programFilesBox(path, wxID_CANCEL));
  GuiTest::flush();
  EXPECT_FALSE(opened);
  // The store is untouched, which shows that the warning comes before any reading.
  EXPECT_EQ(LMMdata::m_InputFilePath, "_NO_PATH_ENTERED_");
  EXPECT_TRUE(GuiTest::topLevelWindows().empty());
}

// The test does not create this file. After OK the path is still recorded and the Classify window
// opens, as for a file without titles.
TEST_F(SelectFile, ProgramFilesWarningOkReadsAndOpensTheClassifyWindow) {
  const std::string path = "C:\\Program Files\\Study\\rt.csv";
  bool opened = false;
  wxTEST_DIALOG(opened = m_Select->openDataFile(path), programFilesBox(path, wxID_OK));
  GuiTest::flush();
  EXPECT_TRUE(opened);
  EXPECT_EQ(LMMdata::m_InputFilePath, path);
#ifdef _WIN32
  EXPECT_EQ(LMMdata::m_VirgulePath, "C:/Program Files/Study/rt.csv");
#else
  EXPECT_EQ(LMMdata::m_VirgulePath, path);  // a backslash is part of a POSIX file name
#endif
  EXPECT_NE(classifyWindow(), nullptr);
  EXPECT_EQ(selectWindow(), m_Select);
}

TEST_F(SelectFile, OtherPathsAreReadWithoutWarning) {
  // Two near misses of the prefix, which are not created here, and one real file in the temporary
  // folder.
  for (const std::string& path : {std::string("C:\\Program Files (x86)\\rt.csv"),
                                  std::string("c:\\program files\\rt.csv"), writeData("rt.csv", "a,b\n")}) {
    bool opened = false;
    ModalExpect::withoutDialogs([&] { opened = m_Select->openDataFile(path); });
    GuiTest::flush();
    EXPECT_TRUE(opened) << path;
    EXPECT_EQ(LMMdata::m_InputFilePath, path);
    ASSERT_NE(classifyWindow(), nullptr) << path;
    // Closed in each round, so that the next round's classifyWindow() can find only the window its
    // own path opened.
    classifyWindow()->Close();
    GuiTest::flush();
  }
}

// The last line depends on the computer the test runs on, so it is built from the same wx call
// instead of being fixed text.
std::string expectedAbout() {
  return "Welcome to Pelvox!\n"
         "\n"
         "Version 1.1.0\n"
         "Copyright (c) 2026 the Pelvox developers\n"
         "A graphical user interface to run\n"
         "linear mixed-effects models with R\n"
         "For more information see Velmore (2015)\n"
         "Help->See Minireview\n"
         "\n"
         "running under " +
         wxGetOsDescription().ToStdString() + ".";
}

TEST_F(SelectFile, AboutBoxNamesTheOperatingSystem) {
  ASSERT_FALSE(wxGetOsDescription().empty());
  wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
  wxTEST_DIALOG(m_Select->ProcessWindowEvent(about),
                ExpectBox("About Pelvox", expectedAbout(),
                          StyleBits{wxOK | wxICON_INFORMATION, wxCANCEL | wxYES_NO | wxICON_ERROR}, wxID_OK)
                    .Describe("About Pelvox"));
  // Cuts the expected text off before "running" and ends it with another system's name, which
  // shows that aboutText uses its argument and does not ask wx itself.
  EXPECT_EQ(SelectFrame::aboutText("Plan 9"),
            expectedAbout().substr(0, expectedAbout().rfind("running")) + "running under Plan 9.");
}

TEST_F(SelectFile, StandardMenuBar) {
  wxMenuBar* bar = m_Select->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), 2u);
  EXPECT_EQ(bar->GetMenuLabel(0), "&File");
  EXPECT_EQ(bar->GetMenuLabel(1), "&Help");

  struct Item {
    size_t menu;
    size_t position;
    int id;
    const char* label;
    const char* help;
  };
  const Item items[] = {
      {0, 0, CommandId::OpenComparison, "Open Co&mparison...",
       "Open the roles and models of an earlier comparison again from its .Choices file"},
      {0, 2, wxID_EXIT, "E&xit\tAlt-X", "Quit this program"},
      {1, 0, wxID_ABOUT, "&About\tF1", "Show about dialog"},
      {1, 1, CommandId::MiniReview, "See &Minireview", "Show mini-review in Quillon"},
  };
  // The table above lists only positions 0 and 2 of the File menu; position 1 counts here but is
  // not looked at.
  EXPECT_EQ(bar->GetMenu(0)->GetMenuItemCount(), 3u);
  EXPECT_EQ(bar->GetMenu(1)->GetMenuItemCount(), 2u);
  for (const Item& item : items) {
    wxMenuItem* menuItem = bar->GetMenu(item.menu)->FindItemByPosition(item.position);
    ASSERT_NE(menuItem, nullptr) << item.label;
    EXPECT_EQ(menuItem->GetId(), item.id);
    EXPECT_EQ(menuItem->GetItemLabel(), item.label);
    EXPECT_EQ(menuItem->GetHelp(), item.help);
    EXPECT_EQ(menuItem->GetKind(), wxITEM_NORMAL);
  }
  // GetAccel makes a new object that the caller must delete, hence the unique_ptr. wx reads the
  // key from the part of the label after the tab, here "Alt-X".
  std::unique_ptr<wxAcceleratorEntry> exitKey(bar->FindItem(wxID_EXIT)->GetAccel());
  ASSERT_NE(exitKey, nullptr);
  EXPECT_EQ(exitKey->GetFlags(), wxACCEL_ALT);
  EXPECT_EQ(exitKey->GetKeyCode(), 'X');
  std::unique_ptr<wxAcceleratorEntry> aboutKey(bar->FindItem(wxID_ABOUT)->GetAccel());
  ASSERT_NE(aboutKey, nullptr);
  EXPECT_EQ(aboutKey->GetFlags(), wxACCEL_NORMAL);
  EXPECT_EQ(aboutKey->GetKeyCode(), WXK_F1);
}

TEST_F(SelectFile, ExitHelpTextShowsInTheStatusBar) {
  // The event wx sends when an item is highlighted in an open menu; sending it by hand tests the
  // help text without opening one.
  wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, wxID_EXIT);
  m_Select->ProcessWindowEvent(highlight);
  EXPECT_EQ(m_Select->GetStatusBar()->GetStatusText(), "Quit this program");
}

}  // namespace

namespace {

// Sets the character set of the current locale for one test.
class CharacterSet {
 public:
  // Calling setlocale with a null locale only asks for the current one. Its answer is copied into
  // a string because a later setlocale call may overwrite it. An unknown locale gives null and
  // changes nothing, so tests must ask isSet before they rely on it.
  explicit CharacterSet(const char* locale) : m_Saved(std::setlocale(LC_CTYPE, nullptr)) {
    m_Set = std::setlocale(LC_CTYPE, locale) != nullptr;
  }
  // Runs also when a fatal assertion leaves the test early, and before TearDown, so later tests
  // find the earlier character set again.
  ~CharacterSet() { std::setlocale(LC_CTYPE, m_Saved.c_str()); }
  bool isSet() const { return m_Set; }

 private:
  std::string m_Saved;
  bool m_Set = false;
};

const char* const kAccentedName = "r\xC3\xA9ponse.csv";  // UTF-8 bytes of "réponse.csv"

TEST_F(SelectFile, NonAsciiFileNameIsReadInAUtf8Locale) {
  CharacterSet utf8("C.UTF-8");
  ASSERT_TRUE(utf8.isSet());
  const std::string path = writeData(kAccentedName, "temps;sujet\n");
  // ToStdString converts by the current locale; in UTF-8 it gives back the bytes of `path`, which
  // the store must then hold unchanged.
  chooseThroughDialog(wxString::FromUTF8(path).ToStdString());
  EXPECT_EQ(LMMdata::m_InputFilePath, path);
  EXPECT_EQ(LMMdata::m_ColumnTitleVec, (Titles{"temps", "sujet"}));
  EXPECT_NE(classifyWindow(), nullptr);
}

TEST_F(SelectFile, FileNameTheLocaleCannotSpellIsRefusedNotReadAsEmpty) {
  // The file is written and its name turned into a wxString before the locale changes; FromUTF8
  // does not depend on the locale, so `chosen` holds the accented name in full.
  const std::string path = writeData(kAccentedName, "temps;sujet\n");
  const wxString chosen = wxString::FromUTF8(path);
  CharacterSet plain("C");
  ASSERT_TRUE(plain.isSet());
  // A 7-bit locale cannot spell the name.
  ASSERT_TRUE(chosen.ToStdString().empty());

  // Only the start of the message is compared, up to the line end after the colon; what follows is
  // left open.
  const ExpectBox nameError =
      ExpectBox("File name error",
                "The name of the chosen file cannot be converted to this computer's character set:\n",
                StyleBits{wxOK | wxICON_ERROR})
          .textStartsWith();
  // The expectation is made from the wxString directly, because dataFileDialog takes a
  // std::string, and that conversion gives an empty one in this locale.
  wxTEST_DIALOG(pressSelectFile(), ModalExpect::ExpectFileDialog(chosen), nameError);
  EXPECT_EQ(LMMdata::m_InputFilePath, "_NO_PATH_ENTERED_");
  EXPECT_EQ(classifyWindow(), nullptr);
  EXPECT_EQ(selectWindow(), m_Select);
}

}  // namespace
