/*
 * Works the run options of the Model Creation window as a user does, through its menus, the
 * simulations dialog and the folder chooser, and checks what they leave in LMMdata and, for R's
 * folder, in a file of the configuration folder. Modal dialogs are answered by expectation objects
 * handed to wxTEST_DIALOG in the order in which the dialogs appear. The options live in LMMdata
 * and not in the window, so several tests destroy the window and look at a new one.
 */
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/textctrl.h>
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

// The numbers of simulations and workers typed into the Bootstrap
// simulations dialog, then OK; each field shows the number kept so far.
class EnterBootstrap : public wxExpectModalBase<wxDialog, EnterBootstrap> {
 public:
  EnterBootstrap(std::string simulations, std::string workers)
      : m_Simulations(std::move(simulations)), m_Workers(std::move(workers)) {}

 protected:
  // wxWidgets calls this instead of showing the dialog, and the returned value is what ShowModal
  // gives its caller. The program therefore goes on as after a click on OK, with the texts put
  // into the fields here.
  int OnInvoked(wxDialog* dialog) const override {
    EXPECT_EQ(dialog->GetTitle(), "Bootstrap simulations");
    type(dialog, CommandId::BootstrapSimulationsField, LMMdata::m_BootstrapSimulations, m_Simulations);
    type(dialog, CommandId::BootstrapWorkersField, LMMdata::m_BootstrapWorkers, m_Workers);
    return wxID_OK;
  }

 private:
  // gtest's ASSERT macros need a function that returns void, which OnInvoked does not. If a field
  // is not found, only this function is left and the dialog is still answered with OK.
  static void type(wxDialog* dialog, int id, unsigned kept, const std::string& typed) {
    auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
    ASSERT_NE(field, nullptr) << id;
    // Looked at before it is overwritten: after a refused entry the next dialog must show the kept
    // number, not the refused one.
    EXPECT_EQ(field->GetValue(), std::to_string(kept));
    field->SetValue(typed);
  }

  std::string m_Simulations;
  std::string m_Workers;
};

void clickAt(const wxPoint& screenPoint) {
  wxUIActionSimulator sim;
  sim.MouseMove(screenPoint);
  sim.MouseClick();
}

class RunOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Dir = TestFiles::makeTempDir();
    // The variables are set before the window is made, so the configuration it uses lies in the
    // temporary folder and not in the user's own.
    m_Home = std::make_unique<EnvGuard>("HOME", m_Dir);
    m_Config = std::make_unique<EnvGuard>("XDG_CONFIG_HOME", m_Dir + "/config");
    ModelGuiTest::classify(ModelGuiTest::twoFixedTwoRandom());
    m_Frame = ModelGuiTest::newWindow();
  }
  void TearDown() override {
    // The reverse of SetUp: the windows go while the variables still point to the temporary
    // folder, which is removed last.
    GuiTest::destroyAllWindows();
    m_Config.reset();
    m_Home.reset();
    TestFiles::removeAll(m_Dir);
  }

  std::string locationFile() const { return m_Dir + "/config/Pelvox/RDirectoryInfo.txt"; }

  std::string m_Dir;
  std::unique_ptr<EnvGuard> m_Home, m_Config;
  // Not owned: destroyAllWindows leaves it dangling, so a test that goes on afterwards must assign
  // a new window.
  ModelFrame* m_Frame = nullptr;
};

TEST_F(RunOptionsTest, CheckMarksSetTheTwoOptions) {
  EXPECT_FALSE(LMMdata::m_WorkOffline);
  EXPECT_TRUE(LMMdata::m_CreateUserLibrary);
  // The two options always get opposite values, so a handler that set the wrong one would be
  // noticed. Each round changes both, beginning from offline off and user library on.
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
    m_Frame = ModelGuiTest::newWindow();
    // The menu is asked for anew through ModelFrame, since the one used before went with its
    // window.
    EXPECT_EQ(ModelFrame::m_fileMenu->IsChecked(CommandId::WorkOffline), offline);
    EXPECT_EQ(LMMdata::m_WorkOffline, offline);
  }
}

// Clicked in the real File menu of the menu bar, the option is ticked and
// unticked; a new Model Creation window shows it as it was left.
TEST_F(RunOptionsTest, SmallSampleTestIsChosenInTheRealFileMenuAndRemembered) {
  // The places to click are worked out in screen coordinates, so the window must have its final
  // position first.
  ModelGuiTest::waitUntilPlaced(m_Frame);
  EXPECT_FALSE(LMMdata::m_SmallSampleTest);
  wxMenu* file = ModelFrame::m_fileMenu;
  const wxMenuItem* item = file->FindItem(CommandId::SmallSampleTest);
  ASSERT_NE(item, nullptr);
  const wxRect bar = m_Frame->GetMenuBar()->GetScreenRect();
  for (bool ticked : {true, false, true}) {
    SCOPED_TRACE(ticked ? "ticking" : "unticking");
    // Each step tells by its result whether it is done: wait for the menu, click the row, wait for
    // the option to change, wait for the menu to close. The row has a place on the screen only
    // while the menu is open.
    std::vector<PopupOnScreen::UserScript::Step> steps = {
        [file] { return PopupOnScreen::isShown(file); },
        [item] {
          clickAt(PopupOnScreen::rowCentre(item));
          return true;
        },
        [ticked] { return LMMdata::m_SmallSampleTest == ticked; },
        [file] { return !PopupOnScreen::isShown(file); },
    };
    // The steps are prepared before the click that opens the menu, because an open menu can hold
    // up the code that opened it. The point is 20 pixels from the bar's left end at half its
    // height, on the first title, File.
    PopupOnScreen::UserScript(std::move(steps)).run([bar] {
      clickAt(bar.GetPosition() + wxSize(20, bar.height / 2));
    });
    EXPECT_EQ(LMMdata::m_SmallSampleTest, ticked);
    EXPECT_EQ(file->IsChecked(CommandId::SmallSampleTest), ticked);
  }
  GuiTest::destroyAllWindows();
  m_Frame = ModelGuiTest::newWindow();
  EXPECT_TRUE(ModelFrame::m_fileMenu->IsChecked(CommandId::SmallSampleTest));
  EXPECT_TRUE(LMMdata::m_SmallSampleTest);
}

TEST_F(RunOptionsTest, BootstrapSimulationsAndWorkersAreEnteredAndKeptOrRefused) {
  EXPECT_EQ(LMMdata::m_BootstrapWorkers, 0u);
  wxTEST_DIALOG(GuiTest::chooseMenuItem(m_Frame, nullptr, CommandId::BootstrapSimulations, false),
                EnterBootstrap("2500", "3"));
  EXPECT_EQ(LMMdata::m_BootstrapSimulations, 2500u);
  EXPECT_EQ(LMMdata::m_BootstrapWorkers, 3u);
  // Below 19, no number, empty, just above 100000, and negative. The 2 for the workers would be
  // valid, but the 3 stays: if one field is refused, neither is taken.
  for (const char* typed : {"10", "many", "", "100001", "-5"}) {
    SCOPED_TRACE(typed);
    wxTEST_DIALOG(
        GuiTest::chooseMenuItem(m_Frame, nullptr, CommandId::BootstrapSimulations, false),
        EnterBootstrap(typed, "2"),
        ModalExpect::ExpectBox("Bootstrap simulations",
                               "The number of simulations must be a whole number from 19 to 100000.",
                               wxOK | wxICON_ERROR));
    EXPECT_EQ(LMMdata::m_BootstrapSimulations, 2500u);
    EXPECT_EQ(LMMdata::m_BootstrapWorkers, 3u);
  }
  // The same the other way round: 500 simulations would be valid, yet 2500 stays because the
  // workers are refused. 257 is the first number too many.
  for (const char* typed : {"257", "two", "", "-1"}) {
    SCOPED_TRACE(typed);
    wxTEST_DIALOG(
        GuiTest::chooseMenuItem(m_Frame, nullptr, CommandId::BootstrapSimulations, false),
        EnterBootstrap("500", typed),
        ModalExpect::ExpectBox("Bootstrap simulations",
                               "The number of workers must be a whole number from 0 to 256 (0 takes "
                               "one for each core R may use).",
                               wxOK | wxICON_ERROR));
    EXPECT_EQ(LMMdata::m_BootstrapSimulations, 2500u);
    EXPECT_EQ(LMMdata::m_BootstrapWorkers, 3u);
  }
  // Kept for the next window and the next script.
  GuiTest::destroyAllWindows();
  m_Frame = ModelGuiTest::newWindow();
  // The fields of the new window's dialog must show 2500 and 3 before they are overwritten. 0, the
  // lowest number of workers, is then accepted.
  wxTEST_DIALOG(GuiTest::chooseMenuItem(m_Frame, nullptr, CommandId::BootstrapSimulations, false),
                EnterBootstrap("2500", "0"));
  EXPECT_EQ(LMMdata::m_BootstrapWorkers, 0u);
}

TEST_F(RunOptionsTest, ChosenFolderIsSetAndRemembered) {
  // The space in the name checks that the path is kept whole, in LMMdata and in the file, which
  // holds it as one line.
  const std::string chosen = m_Dir + "/R home";
  std::filesystem::create_directories(chosen);
  wxTEST_DIALOG(GuiTest::chooseMenuItem(m_Frame, nullptr, CommandId::RDirectory, false),
                folderChooser(chosen));

  EXPECT_EQ(LMMdata::m_RDirectory, chosen);
  EXPECT_EQ(TestFiles::readFile(locationFile()), chosen + "\n");
}

TEST_F(RunOptionsTest, CancelledChooserChangesNothing) {
  // Setting the folder already writes the file, so the check below shows that cancelling left both
  // the value and the file alone.
  LMMdata::setRDirectory("/usr/lib/R");
  wxTEST_DIALOG(GuiTest::chooseMenuItem(m_Frame, nullptr, CommandId::RDirectory, false), folderChooser(""));

  EXPECT_EQ(LMMdata::m_RDirectory, "/usr/lib/R");
  EXPECT_EQ(TestFiles::readFile(locationFile()), "/usr/lib/R\n");
}

TEST_F(RunOptionsTest, OtherIdentifiersDoNothing) {
  const bool userLibrary = LMMdata::m_CreateUserLibrary;
  // The handler is called directly, with an identifier that is none of its options. R's folder
  // still has the value that stands for no choice made.
  wxCommandEvent other(wxEVT_MENU, 199);
  m_Frame->OnAdvanced(other);
  EXPECT_EQ(LMMdata::m_CreateUserLibrary, userLibrary);
  EXPECT_EQ(LMMdata::m_RDirectory, "_NOT_SET_");
}

}  // namespace
