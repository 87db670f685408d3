// `pelvox FILE`: start-up opens what choosing FILE with Select File opens, or
// says why FILE cannot be used and leaves the Select window for a choice.
#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include <clocale>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AppGuiTest.h"
#include "app/CommandIds.h"
#include "classify/ClassifyFrame.h"
#include "data/LMMdata.h"
#include "support/ModalExpect.h"

using ModalExpect::ExpectBox;
using ModalExpect::StyleBits;
using Titles = std::vector<std::string>;

namespace {

// Each test gets a data folder from the base class and runs the start-up code in the test process,
// then checks the windows that are open and what the data store holds.
class StartFile : public AppGuiTest::DataFolderTest {
 protected:
  // Starts as `pelvox FILE` does; any message box fails the test.
  SelectFrame* startWith(const std::optional<std::string>& file) {
    SelectFrame* select = nullptr;
    // The lambda hands the Select window out through the captured pointer, and the flush
    // afterwards lets pending window events finish before the checks.
    ModalExpect::withoutDialogs([&] { select = PelvoxApp::openStartWindows(file); });
    GuiTest::flush();
    return select;
  }

  // The labels of the Classify window's static texts, top to bottom.
  static Titles shownTitles(ClassifyFrame* classify) {
    // Children that are not static texts, such as buttons, are skipped by the cast. The order is
    // the one in which the children were added to the panel.
    Titles shown;
    for (wxWindow* child : classify->m_Rows->GetChildren())
      if (auto* text = dynamic_cast<wxStaticText*>(child)) shown.push_back(text->GetLabel().ToStdString());
    return shown;
  }
};

TEST_F(StartFile, OpensTheClassifyWindowWithTheFilesTitles) {
  const std::string path = writeData("rt.csv", "rt;subject;item;cond\n500;1;1;a\n");
  SelectFrame* select = startWith(path);

  ASSERT_NE(select, nullptr);
  EXPECT_EQ(GuiTest::findTopLevel("PELVOX"), select);
  EXPECT_EQ(ChildFrames::m_Select, select);
  EXPECT_EQ(select->GetStatusBar()->GetStatusText(), "Welcome to Pelvox");
  EXPECT_EQ(LMMdata::m_InputFilePath, path);
  EXPECT_EQ(LMMdata::m_ColumnTitleVec, (Titles{"rt", "subject", "item", "cond"}));
  wxTopLevelWindow* classify = classifyWindow();
  ASSERT_NE(classify, nullptr);
  EXPECT_TRUE(classify->IsShown());
  // The Select window stays as the parent of the Classify window, so the file given at start-up
  // leads to the same pair of windows as a choice made by hand.
  EXPECT_EQ(classify->GetParent(), select);
  EXPECT_EQ(ChildFrames::getLastChild(), classify);
  EXPECT_EQ(dynamic_cast<wxFrame*>(classify)->GetStatusBar()->GetStatusText(),
            "Please classify the variables");
  EXPECT_EQ(shownTitles(dynamic_cast<ClassifyFrame*>(classify)), (Titles{"rt", "subject", "item", "cond"}));
}

TEST_F(StartFile, RelativeNameIsReadByItsFullPath) {
  writeData("acc.csv", "acc,subj\n");
  const std::filesystem::path saved = std::filesystem::current_path();
  // The current folder belongs to the whole process. It is put back straight after the start and
  // before the checks, so a failed check cannot leave later tests in this folder.
  std::filesystem::current_path(m_Dir);
  startWith(std::string("acc.csv"));
  std::filesystem::current_path(saved);
  // Outputs are named from this path, so they land beside the data file.
  EXPECT_EQ(LMMdata::m_InputFilePath, m_Dir + "/acc.csv");
  EXPECT_EQ(LMMdata::m_ColumnTitleVec, (Titles{"acc", "subj"}));
  EXPECT_NE(classifyWindow(), nullptr);
}

TEST_F(StartFile, NameTheLocaleCannotSpellIsReadAsGiven) {
  // The file dialog hands over text that must be converted; the command line
  // hands over the file system's own bytes, which need no conversion.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  // The old locale name was copied into a string first, because the text setlocale returns may be
  // overwritten by this next call. In the "C" locale the accented letter of the file name cannot
  // be converted.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  // The two escaped bytes are the UTF-8 form of é. The escape ends at the p, which is not a
  // hexadecimal digit; a letter from a to f there would be read as part of it.
  const std::string path = writeData("r\xC3\xA9ponse.csv", "temps;sujet\n");
  startWith(path);
  std::setlocale(LC_CTYPE, saved.c_str());
  EXPECT_EQ(LMMdata::m_InputFilePath, path);
  EXPECT_EQ(LMMdata::m_ColumnTitleVec, (Titles{"temps", "sujet"}));
  EXPECT_NE(classifyWindow(), nullptr);
}

TEST_F(StartFile, WithoutAFileOnlyTheSelectWindowOpens) {
  SelectFrame* select = startWith(std::nullopt);
  // Comparing the whole list shows that the Select window is there and that no other window is.
  EXPECT_EQ(GuiTest::topLevelWindows(), (std::vector<wxTopLevelWindow*>{select}));
  EXPECT_EQ(ChildFrames::getLastChild(), nullptr);
  EXPECT_EQ(LMMdata::m_InputFilePath, "_NO_PATH_ENTERED_");
}

TEST_F(StartFile, UnusablePathIsReportedAndTheSelectWindowStays) {
  // A folder exists but cannot be read as data, so it has to get its own message, different from
  // the one for a missing path.
  std::filesystem::create_directory(m_Dir + "/study");
  struct Case {
    std::string path;
    std::string title;
    std::string firstLine;
  };
  const Case cases[] = {
      {m_Dir + "/missing.csv", "File not found", "The data file given on the command line does not exist:"},
      {m_Dir + "/study", "Not a data file",
       "The path given on the command line is a folder, not a data file:"},
  };
  for (const Case& c : cases) {
    const std::string text =
        c.firstLine + "\n" + c.path +
        "\n\nPlease check the name and the folder, or choose the data file with Select File.";
    SelectFrame* select = nullptr;
    // The full text is compared, with the path on its own line, so a change of wording in the
    // program has to be made here too.
    wxTEST_DIALOG(select = PelvoxApp::openStartWindows(c.path),
                  ExpectBox(c.title, text, StyleBits{wxOK | wxICON_ERROR, wxCANCEL | wxYES_NO}, wxID_OK)
                      .Describe(c.title));
    GuiTest::flush();
    EXPECT_EQ(GuiTest::topLevelWindows(), (std::vector<wxTopLevelWindow*>{select})) << c.path;
    EXPECT_EQ(ChildFrames::getLastChild(), nullptr) << c.path;
    // This is the value the store holds when no file has been chosen, so a refused path must not
    // have been stored.
    EXPECT_EQ(LMMdata::m_InputFilePath, "_NO_PATH_ENTERED_") << c.path;
    // Each case opens its own Select window. Without this, the window of the first case would
    // still be in the list checked by the second.
    GuiTest::destroyAllWindows();
  }
}

TEST_F(StartFile, AfterTheMessageTheUserCanChooseAFileAsUsual) {
  const std::string good = writeData("rt.csv", "rt,subject\n");
  SelectFrame* select = nullptr;
  wxTEST_DIALOG(select = PelvoxApp::openStartWindows(m_Dir + "/typo.csv"),
                ExpectBox("File not found",
                          "The data file given on the command line does not exist:\n" + m_Dir +
                              "/typo.csv\n\nPlease check the name and the folder, or choose the data file "
                              "with Select File.",
                          StyleBits{wxOK | wxICON_ERROR}, wxID_OK)
                    .Describe("File not found"));
  GuiTest::flush();
  // The click goes to the Select window that the failed start returned, which shows that it is
  // still usable and that the earlier error does not block a later choice.
  wxTEST_DIALOG(GuiTest::clickButton(select, CommandId::SelectFile),
                AppGuiTest::dataFileDialog(good).Describe("Open data file"));
  GuiTest::flush();
  EXPECT_EQ(LMMdata::m_ColumnTitleVec, (Titles{"rt", "subject"}));
  EXPECT_NE(classifyWindow(), nullptr);
}

}  // namespace
