// While R runs, on real R and lme4: the windows are drawn, the pointer is
// busy, the status bar says that R is running, and a second press of
// Compare Models (a real mouse click) starts nothing.
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "results/EndToEndTest.h"
#include "results/ResultsGuiTest.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/OnScreen.h"
#include "support/WaitFor.h"

using ModalExpect::ExpectBox;
using namespace EndToEnd;

namespace {

// 30 participants, 20 trials each: R needs a few seconds.
std::string dataSet() {
  std::string csv = "y,participant,cond,cov\n";
  for (int p = 1; p <= 30; ++p)
    for (int trial = 0; trial < 20; ++trial) {
      const double cov = trial + (p * 7 + trial * 3) % 10 / 10.0;
      const double y = 3.0 + (p % 5) * 0.4 + (trial % 2) * 0.8 + (0.5 + (p % 3) * 0.3) * cov +
                       ((p * 13 + trial * 17) % 11 - 5) / 10.0;
      csv += std::to_string(y) + ",p" + std::to_string(p) + "," + (trial % 2 ? "trt" : "ctl") + "," +
             std::to_string(cov) + "\n";
    }
  return csv;
}

// What the status bar showed each time it was drawn during the press.
struct Drawn {
  std::string text;
  bool busy;
  bool windowTakesInput;
  bool afterRefreshWhileRunning;  // asked for by the test while R ran
};

class RunningRTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    useData("data.csv", dataSet());
    LMMdata::setRDirectory(ModelFrame::m_GuessedRDirectory);
  }
};

TEST_F(RunningRTest, WindowsAreDrawnBusyAndTakeNoInputUntilRHasFinished) {
  ModelFrame* model = openModelCreation();
  ASSERT_NE(nullptr, model);
  buildModelA(model);
  buildModelB(model);
  wxStatusBar* status = model->GetStatusBar();
  ASSERT_NE(nullptr, status);
  const std::string running = "R is running comparison 1, please wait...";
  // The window itself stays enabled for the progress strip's Cancel; none
  // of its own controls and menus may take input.
  auto windowTakesInput = [model] {
    for (wxWindow* child : model->GetChildren())
      if (dynamic_cast<wxButton*>(child) && child->IsEnabled()) return true;
    wxMenuBar* bar = model->GetMenuBar();
    for (std::size_t i = 0; bar && i < bar->GetMenuCount(); ++i)
      if (bar->IsEnabledTop(i)) return true;
    return false;
  };

  // Once the status bar shows that R runs, the test asks for it to be drawn
  // again, from an event handled while R runs.
  std::vector<Drawn> drawn;
  bool refreshAsked = false;
  bool handledWhileRunning = false;
  status->Bind(wxEVT_PAINT, [&](wxPaintEvent& paint) {
    paint.Skip();
    const std::string text = status->GetStatusText().utf8_string();
    drawn.push_back({text, wxIsBusy(), windowTakesInput(), refreshAsked});
    if (text != running || refreshAsked) return;
    model->CallAfter([&] {
      if (refreshAsked) return;
      handledWhileRunning = status->GetStatusText().utf8_string() == running;
      GuiTest::screenshot(GuiTest::screenshotDir() + "/r_running.png");
      refreshAsked = true;
      status->Refresh();
    });
  });

  // Two clicks on Compare Models, as an impatient user gives them: the
  // second reaches the window while R runs for the first.
  wxWindow* compare = model->FindWindow(CommandId::CompareModels);
  ASSERT_NE(nullptr, compare);
  bool resultsShown = false;
  std::string report;
  wxTEST_DIALOG(
      {
        ASSERT_TRUE(OnScreen::pointAt(compare, wxPoint(compare->GetSize().x / 2, compare->GetSize().y / 2)));
        wxUIActionSimulator mouse;
        mouse.MouseClick();
        mouse.MouseClick();
        WaitFor(
            "R to finish and the results box", [&] { return resultsShown; }, 60000);
      },
      ExpectBox::capture("Results", kInformation, &report).from(model).whenShown([&](wxMessageDialog*) {
        resultsShown = true;
      }));
  EXPECT_TRUE(resultsShown);
  GuiTest::flush();

  EXPECT_TRUE(handledWhileRunning) << "no event was handled while R ran";
  bool redrawnWhileRunning = false;
  for (const Drawn& d : drawn) {
    if (d.text != running) continue;
    redrawnWhileRunning = redrawnWhileRunning || d.afterRefreshWhileRunning;
    EXPECT_TRUE(d.busy) << "no busy pointer";
    EXPECT_FALSE(d.windowTakesInput) << "the window took input while R ran";
  }
  EXPECT_TRUE(redrawnWhileRunning) << "the window was not drawn again while R ran";

  // The press ended as always, and the second click started nothing.
  EXPECT_EQ("Please create your models", status->GetStatusText().utf8_string());
  EXPECT_FALSE(wxIsBusy());
  EXPECT_TRUE(model->IsEnabled());
  EXPECT_TRUE(model->FindWindow(CommandId::CompareModels)->IsEnabled());
  EXPECT_EQ(nullptr, model->FindWindow(CommandId::RunCancel)) << "the progress strip stayed";
  EXPECT_EQ(1u, LMMdata::getIComparison());
  EXPECT_EQ(1u, resultsWindows().size());
  EXPECT_FALSE(TestFiles::exists(output("2.R")));
  EXPECT_NE(std::string::npos, report.find("Summaries, diagnostic figures and results saved")) << report;
}

}  // namespace
