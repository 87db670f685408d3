/*
 * Works the run options of the model window through its File menu, the real mouse and the dialogs
 * they open, and checks what ends up in LMMdata's static members and in the remembered R location
 * file. The dialogs are answered by expectation objects, so no test waits for a user. Options live
 * in LMMdata and not in the window, which is why several tests destroy the window and open a new
 * one to see whether its menu shows the stored values.
 */
#include <gtest/gtest.h>
#include <wx/dirdlg.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <filesystem>

#include "../model/ModelGuiTest.h"
#include "../model/PopupOnScreen.h"
#include "../rrun/RRunTest.h"
#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

namespace {

using RRunTest::EnvGuard;

// The folder chooser with its message and style checked, answered with
// `path` (or cancelled when it is empty).
ModalExpect::ExpectDirDialog folderChooser(const std::string& path) {
  return ModalExpect::ExpectDirDialog(path)
      .titled("Select location where R is installed. For example, C:\\Program Files\\R\\R-3.1.2")
      .styled(wxDD_DIR_MUST_EXIST)
      .startingEmpty()
      .fromA<ModelFrame>();
}

// The number of simulations typed into the entry box, then OK.
class EnterSimulations : public wxExpectModalBase<wxTextEntryDialog, EnterSimulations> {
 public:
  explicit EnterSimulations(std::string typed) : m_Typed(std::move(typed)) {}

 protected:
  // Called in place of showing the box. It first checks that the box offers the number now stored,
  // then types the new text; the returned wxID_OK is what the caller gets as the dialog's answer.
  int OnInvoked(wxTextEntryDialog* entry) const override {
    EXPECT_EQ(entry->GetTitle(), "Bootstrap simulations");
    EXPECT_EQ(entry->GetValue(), std::to_string(LMMdata::m_BootstrapSimulations));
    entry->SetValue(m_Typed);
    return wxID_OK;
  }

 private:
  std::string m_Typed;
};

// Takes screen coordinates and moves the real pointer, so the target must already be on screen.
void clickAt(const wxPoint& screenPoint) {
  wxUIActionSimulator sim;
  sim.MouseMove(screenPoint);
  sim.MouseClick();
}

class RunOptionsTest : public ::testing::Test {
 protected:
  // The environment is redirected before the window is created, so that whatever is remembered
  // goes below the temporary folder and not into the user's own settings.
  void SetUp() override {
    m_Dir = TestFiles::makeTempDir();
    m_Home = std::make_unique<EnvGuard>("HOME", m_Dir);
    m_Config = std::make_unique<EnvGuard>("XDG_CONFIG_HOME", m_Dir + "/config");
    ModelGuiTest::classify(ModelGuiTest::twoFixedTwoRandom());
    m_Frame = ModelGuiTest::newWindow();
  }
  void TearDown() override {
    // Windows go first, while the redirected environment still holds; the folder goes last, when
    // nothing points to it any more.
    GuiTest::destroyAllWindows();
    m_Config.reset();
    m_Home.reset();
    TestFiles::removeAll(m_Dir);
  }

  std::string locationFile() const { return m_Dir + "/config/Pelvox/RDirectoryInfo.txt"; }

  std::string m_Dir;
  std::unique_ptr<EnvGuard> m_Home, m_Config;
  ModelFrame* m_Frame = nullptr;
};

TEST_F(RunOptionsTest, CheckMarksSetTheTwoOptions) {
  EXPECT_FALSE(LMMdata::m_WorkOffline);
  EXPECT_TRUE(LMMdata::m_CreateUserLibrary);
  // The two options get opposite values, and both change in each pass, so a mix-up of the two menu
  // entries would show.
  for (bool checked : {true, false, true}) {
    GuiTest::chooseMenuItem(m_Frame, ModelFrame::m_fileMenu, CommandId::WorkOffline, checked);
    EXPECT_EQ(LMMdata::m_WorkOffline, checked);
    GuiTest::chooseMenuItem(m_Frame, ModelFrame::m_fileMenu, CommandId::CreateUserLibrary, !checked);
    EXPECT_EQ(LMMdata::m_CreateUserLibrary, !checked);
  }
}

// The menu shows what the script will be written with: a new window after
// Work Offline was ticked shows it ticked, and unticked after it was cleared.
TEST_F(RunOptionsTest, NewWindowShowsWorkOfflineAsItWasLeft) {
  for (bool offline : {true, false}) {
    SCOPED_TRACE(offline ? "ticked" : "unticked");
    GuiTest::chooseMenuItem(m_Frame, ModelFrame::m_fileMenu, CommandId::WorkOffline, offline);
    GuiTest::destroyAllWindows();
    // The old pointer died with its window, and m_fileMenu is read afresh below for the same
    // reason.
    m_Frame = ModelGuiTest::newWindow();
    EXPECT_EQ(ModelFrame::m_fileMenu->IsChecked(CommandId::WorkOffline), offline);
    EXPECT_EQ(LMMdata::m_WorkOffline, offline);
  }
}

// Clicked in the real File menu of the menu bar, the option is ticked and
// unticked; a new Model Creation window shows it as it was left.
TEST_F(RunOptionsTest, SmallSampleTestIsChosenInTheRealFileMenuAndRemembered) {
  ModelGuiTest::waitUntilPlaced(m_Frame);
  EXPECT_FALSE(LMMdata::m_SmallSampleTest);
  wxMenu* file = ModelFrame::m_fileMenu;
  const wxMenuItem* item = file->FindItem(CommandId::SmallSampleTest);
  ASSERT_NE(item, nullptr);
  const wxRect bar = m_Frame->GetMenuBar()->GetScreenRect();
  for (bool ticked : {true, false, true}) {
    SCOPED_TRACE(ticked ? "ticking" : "unticking");
    // The steps depend on their order: the row can be clicked only once the menu is up, and the
    // pass ends only when the option has changed and the menu has closed, so the next pass starts
    // from a closed menu.
    std::vector<PopupOnScreen::UserScript::Step> steps = {
        [file] { return PopupOnScreen::isShown(file); },
        [item] {
          clickAt(PopupOnScreen::rowCentre(item));
          return true;
        },
        [ticked] { return LMMdata::m_SmallSampleTest == ticked; },
        [file] { return !PopupOnScreen::isShown(file); },
    };
    PopupOnScreen::UserScript(std::move(steps)).run([bar] {
      // Opens the File menu with a click 20 pixels from the left end of the menu bar, at half its
      // height.
      clickAt(bar.GetPosition() + wxSize(20, bar.height / 2));
    });
    EXPECT_EQ(LMMdata::m_SmallSampleTest, ticked);
    EXPECT_EQ(file->IsChecked(CommandId::SmallSampleTest), ticked);
  }
  GuiTest::destroyAllWindows();
  m_Frame = ModelGuiTest::newWindow();
  // The last pass of the loop ticked the option, so the new window must show it ticked.
  EXPECT_TRUE(ModelFrame::m_fileMenu->IsChecked(CommandId::SmallSampleTest));
  EXPECT_TRUE(LMMdata::m_SmallSampleTest);
}

TEST_F(RunOptionsTest, BootstrapSimulationsAreEnteredAndKeptOrRefused) {
  wxTEST_DIALOG(GuiTest::chooseMenuItem(m_Frame, nullptr, CommandId::BootstrapSimulations, false),
                EnterSimulations("2500"));
  EXPECT_EQ(LMMdata::m_BootstrapSimulations, 2500u);
  // Refused are a number below 19, a word, an empty entry, one more than 100000 and a negative
  // number.
  for (const char* typed : {"10", "many", "", "100001", "-5"}) {
    SCOPED_TRACE(typed);
    // Two dialogs are expected in this order, the entry box and then the error. The entry box also
    // checks that it still offers 2500 after the previous refusal.
    wxTEST_DIALOG(
        GuiTest::chooseMenuItem(m_Frame, nullptr, CommandId::BootstrapSimulations, false),
        EnterSimulations(typed),
        ModalExpect::ExpectBox("Bootstrap simulations",
                               "The number of simulations must be a whole number from 19 to 100000.",
                               wxOK | wxICON_ERROR));
    EXPECT_EQ(LMMdata::m_BootstrapSimulations, 2500u);
  }
}

TEST_F(RunOptionsTest, ChosenFolderIsSetAndRemembered) {
  const std::string chosen = m_Dir + "/R home";
  std::filesystem::create_directories(chosen);
  wxTEST_DIALOG(GuiTest::chooseMenuItem(m_Frame, nullptr, CommandId::RDirectory, false),
                folderChooser(chosen));

  EXPECT_EQ(LMMdata::m_RDirectory, chosen);
  // The file holds the path and a line end, nothing else.
  EXPECT_EQ(TestFiles::readFile(locationFile()), chosen + "\n");
}

TEST_F(RunOptionsTest, CancelledChooserChangesNothing) {
  // Setting the folder also writes the location file, so both the store and the file have
  // something to lose. The chooser is still expected to start empty.
  LMMdata::setRDirectory("/usr/lib/R");
  wxTEST_DIALOG(GuiTest::chooseMenuItem(m_Frame, nullptr, CommandId::RDirectory, false), folderChooser(""));

  EXPECT_EQ(LMMdata::m_RDirectory, "/usr/lib/R");
  EXPECT_EQ(TestFiles::readFile(locationFile()), "/usr/lib/R\n");
}

TEST_F(RunOptionsTest, OtherIdentifiersDoNothing) {
  const bool userLibrary = LMMdata::m_CreateUserLibrary;
  wxCommandEvent other(wxEVT_MENU, 199);
  // The handler is called directly with an identifier it should ignore, since no menu entry is
  // needed for that. "_NOT_SET_" is what the store holds while no R folder has been chosen.
  m_Frame->OnAdvanced(other);
  EXPECT_EQ(LMMdata::m_CreateUserLibrary, userLibrary);
  EXPECT_EQ(LMMdata::m_RDirectory, "_NOT_SET_");
}

}  // namespace
