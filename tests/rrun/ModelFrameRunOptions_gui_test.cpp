#include <gtest/gtest.h>
#include <wx/dirdlg.h>

#include <filesystem>

#include "../model/ModelGuiTest.h"
#include "../rrun/RRunTest.h"
#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/TestFiles.h"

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

class RunOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Dir = TestFiles::makeTempDir();
    m_Home = std::make_unique<EnvGuard>("HOME", m_Dir);
    m_Config = std::make_unique<EnvGuard>("XDG_CONFIG_HOME", m_Dir + "/config");
    ModelGuiTest::classify(ModelGuiTest::twoFixedTwoRandom());
    m_Frame = ModelGuiTest::newWindow();
  }
  void TearDown() override {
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
  for (bool checked : {true, false, true}) {
    GuiTest::chooseMenuItem(m_Frame, ModelFrame::m_fileMenu, CommandId::WorkOffline, checked);
    EXPECT_EQ(LMMdata::m_WorkOffline, checked);
    GuiTest::chooseMenuItem(m_Frame, ModelFrame::m_fileMenu, CommandId::CreateUserLibrary, !checked);
    EXPECT_EQ(LMMdata::m_CreateUserLibrary, !checked);
  }
}

TEST_F(RunOptionsTest, ChosenFolderIsSetAndRemembered) {
  const std::string chosen = m_Dir + "/R home";
  std::filesystem::create_directories(chosen);
  wxTEST_DIALOG(GuiTest::chooseMenuItem(m_Frame, nullptr, CommandId::RDirectory, false),
                folderChooser(chosen));

  EXPECT_EQ(LMMdata::m_RDirectory, chosen);
  EXPECT_EQ(TestFiles::readFile(locationFile()), chosen + "\n");
}

TEST_F(RunOptionsTest, CancelledChooserChangesNothing) {
  LMMdata::setRDirectory("/usr/lib/R");
  wxTEST_DIALOG(GuiTest::chooseMenuItem(m_Frame, nullptr, CommandId::RDirectory, false), folderChooser(""));

  EXPECT_EQ(LMMdata::m_RDirectory, "/usr/lib/R");
  EXPECT_EQ(TestFiles::readFile(locationFile()), "/usr/lib/R\n");
}

TEST_F(RunOptionsTest, OtherIdentifiersDoNothing) {
  const bool userLibrary = LMMdata::m_CreateUserLibrary;
  wxCommandEvent other(wxEVT_MENU, 199);
  m_Frame->OnAdvanced(other);
  EXPECT_EQ(LMMdata::m_CreateUserLibrary, userLibrary);
  EXPECT_EQ(LMMdata::m_RDirectory, "_NOT_SET_");
}

}  // namespace
