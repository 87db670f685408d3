#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/dirdlg.h>
#include <wx/testing.h>

#include <filesystem>

#include "../model/ModelGuiTest.h"
#include "../rrun/RRunTest.h"
#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "support/GuiTest.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::EnvGuard;

// The folder chooser with its message and style checked, answered with
// `path` (or cancelled when it is empty).
class ExpectFolder : public wxExpectModalBase<wxDirDialog, ExpectFolder> {
 public:
  explicit ExpectFolder(std::string path) : m_Path(std::move(path)) {}

 protected:
  int OnInvoked(wxDirDialog* dlg) const override {
    EXPECT_EQ(dlg->GetMessage().utf8_string(),
              "Select location where R is installed. For example, C:\\Program Files\\R\\R-3.1.2");
    EXPECT_TRUE(dlg->GetWindowStyle() & wxDD_DIR_MUST_EXIST);
    EXPECT_TRUE(dlg->GetPath().empty());
    EXPECT_NE(dynamic_cast<ModelFrame*>(dlg->GetParent()), nullptr);
    if (m_Path.empty()) return wxID_CANCEL;
    acceptNative(dlg);
    EXPECT_EQ(dlg->GetPath().utf8_string(), m_Path);
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return "folder chooser answered with " + m_Path; }

 private:
  // The GTK chooser takes its answer from its own widget: the folder is
  // selected there and the chooser's OK sent to it, as a user's click does.
  // GTK is reached through the loaded library, as the test is not linked
  // against it directly.
  void acceptNative(wxDirDialog* dlg) const {
    using SelectFile = int (*)(void*, const char*);
    using Respond = void (*)(void*, int);
    using GetFile = char* (*)(void*);
    auto select = reinterpret_cast<SelectFile>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_set_current_folder"));
    auto current = reinterpret_cast<GetFile>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_filename"));
    auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    ASSERT_TRUE(select && current && respond);
    select(dlg->GetHandle(), m_Path.c_str());
    for (int round = 0; round < 200; ++round) {
      char* now = current(dlg->GetHandle());
      const bool there = now && m_Path == now;
      std::free(now);
      if (there) break;
      wxTheApp->ProcessPendingEvents();
      wxYield();
      wxMilliSleep(10);
    }
    constexpr int kGtkResponseAccept = -3;
    respond(dlg->GetHandle(), kGtkResponseAccept);
  }

  std::string m_Path;
};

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
                ExpectFolder(chosen));

  EXPECT_EQ(LMMdata::m_RDirectory, chosen);
  EXPECT_EQ(TestFiles::readFile(locationFile()), chosen + "\n");
}

TEST_F(RunOptionsTest, CancelledChooserChangesNothing) {
  LMMdata::setRDirectory("/usr/lib/R");
  wxTEST_DIALOG(GuiTest::chooseMenuItem(m_Frame, nullptr, CommandId::RDirectory, false), ExpectFolder(""));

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
