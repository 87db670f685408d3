// R ended from outside while it runs a comparison (the system kills a
// process for want of memory with SIGKILL): Compare Models names it so, with
// what R had written and the line to run the script by hand, and never opens
// the window for an R that could not be found. The R prepared for the press
// is stopped before the press and killed once the run has begun, so it cannot
// end by itself first.
#include <signal.h>
#include <wx/timer.h>

#include <string>

#include "app/CommandIds.h"
#include "faults/FaultData.h"
#include "model/ModelFrame.h"
#include "platform/PreparedR.h"
#include "results/EndToEndTest.h"
#include "rrun/ComparisonScript.h"
#include "rrun/RRunTest.h"
#include "support/GuiTest.h"
#include "support/WaitFor.h"

using namespace EndToEnd;

namespace {

class REndedUnexpectedlyGuiTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    useData("data.csv", FaultData::csv());
    LMMdata::setRDirectory(RRunTest::kRFolder);
  }
};

TEST_F(REndedUnexpectedlyGuiTest, RKilledWhileItRunsIsNamedAsKilledAndNotAsMissing) {
  ModelFrame* model = openModelCreation();
  ASSERT_NE(nullptr, model);
  buildModelA(model);
  buildModelB(model);
  ASSERT_TRUE(WaitFor(
      "the prepared R", [&] { return model->preparedR() && model->preparedR()->ready(); }, 120000));
  const pid_t r = model->preparedR()->pid();
  ASSERT_EQ(::kill(r, SIGSTOP), 0);

  bool killed = false;
  wxTimer ticks;
  ticks.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!killed && model->GetStatusBar()->GetStatusText().StartsWith("R is running comparison 1"))
      killed = ::kill(r, SIGKILL) == 0;
  });
  ticks.Start(50);
  std::string text;
  wxTEST_DIALOG(GuiTest::clickButton(model, CommandId::CompareModels),
                ModalExpect::ExpectBox::capture("R ended unexpectedly", kError, &text).from(model));
  ticks.Stop();
  GuiTest::flush();

  EXPECT_TRUE(killed);
  EXPECT_EQ(
      text.rfind("R ended unexpectedly (killed by signal 9, which the system sends when memory runs out) "
                 "while fitting comparison 1.\n",
                 0),
      0u)
      << text;
  EXPECT_NE(text.find("the whole transcript is in " + output("1.Rout")), std::string::npos) << text;
  EXPECT_NE(text.find(ComparisonScript::sourceLine(output("1.R"))), std::string::npos) << text;
  EXPECT_TRUE(manualRunWindows().empty()) << "the window for an R that could not be found opened";
  EXPECT_TRUE(resultsWindows().empty());
  EXPECT_FALSE(TestFiles::exists(output("1.Result")));
}

}  // namespace
