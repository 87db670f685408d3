// The question about R's folder as the toolkit's own box draws it, on a
// real press of Compare Models with no R location stored: the folder starts
// a line of its own, so that the box does not break it at a slash. The box
// is answered with a real Escape (Cancel): no R is run.
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include <string>

#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "results/EndToEndTest.h"
#include "support/GuiTest.h"
#include "support/OnScreen.h"

using namespace EndToEnd;

namespace {

// Lets the real box be shown and notes its text.
class RecordBox : public wxModalDialogHook {
 public:
  RecordBox() { Register(); }
  ~RecordBox() override { Unregister(); }
  std::string text;
  std::string caption;
  wxMessageDialog* shown = nullptr;  // while it is shown

 protected:
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      text = box->GetMessage().utf8_string();
      caption = box->GetTitle().utf8_string();
      shown = box;
    }
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
};

class GuessQuestionTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    useData("data.csv", "y,participant,cond,cov\n1,p1,a,0.5\n");
  }
};

TEST_F(GuessQuestionTest, FolderStartsALineOfItsOwn) {
  const struct {
    const char* folder;
    const char* picture;
  } folders[] = {{"/usr/lib/R", "guess_question.png"}, {"/opt/R/4.2.3/lib/R", "guess_question_long.png"}};
  for (const auto& f : folders) {
    SCOPED_TRACE(f.folder);
    ModelFrame::m_GuessedRDirectory = f.folder;
    GuiTest::resetModelFrameStatics();
    TestFiles::resetDataStore();
    LMMdata::m_WorkOffline = true;
    ModelFrame* model = openModelCreation();
    ASSERT_NE(nullptr, model);
    buildModelA(model);
    buildModelB(model);

    RecordBox box;
    const wxPoint middle = model->GetScreenRect().GetPosition() + model->GetSize() / 2;
    model->CallAfter([&box, middle, picture = std::string(f.picture)] {
      // The box has the keyboard before the picture and the Escape.
      if (box.shown) {
        OnScreen::waitUntilActive(box.shown);
      } else {
        ADD_FAILURE() << "no box shown";
      }
      GuiTest::screenshot(GuiTest::screenshotDir() + "/" + picture);
      // Without a window manager the keyboard goes to the window under the
      // pointer; the box is centred on the Model Creation window.
      wxUIActionSimulator keys;
      keys.MouseMove(middle);
      keys.Char(WXK_ESCAPE);
    });
    GuiTest::clickButton(model, CommandId::CompareModels);
    GuiTest::flush();

    EXPECT_EQ("Proceed and guess where R is installed?", box.caption);
    EXPECT_NE(std::string::npos, box.text.find("installed at\n" + std::string(f.folder) + " ? [Click YES]\n"))
        << box.text;
    EXPECT_TRUE(TestFiles::exists(output(std::to_string(LMMdata::getIComparison()) + ".R")));
    EXPECT_FALSE(TestFiles::exists(output(std::to_string(LMMdata::getIComparison()) + ".Rout")));
    EXPECT_EQ("_NOT_SET_", LMMdata::m_RDirectory);
    GuiTest::destroyAllWindows();
  }
}

}  // namespace
