// The Model Creation window says which model is fitted: the formulas of a
// measurement as ever, the glmer call with its family for the other kinds,
// with the names as R reads them.
#include <gtest/gtest.h>
#include <wx/display.h>

#include <optional>
#include <string>
#include <vector>

#include "data/LMMdata.h"
#include "data/ResponseKind.h"
#include "model/ModelGuiTest.h"

using namespace ModelGuiTest;

namespace {

class ModelFormulaKindsTest : public testing::Test {
 protected:
  void TearDown() override {
    GuiTest::destroyAllWindows();
    TestFiles::resetDataStore();
  }
};

// Columns with names R needs backquoted: a participant and a response with
// blanks, a fixed factor named like a reserved word, and the trials.
std::vector<Column> accuracyColumns() {
  return {{"sub ject", Role::Participant},
          {"if", Role::Fixed},
          {"Cond", Role::Fixed},
          {"correct answers", Role::Response},
          {"n trials", Role::Fixed}};
}

TEST_F(ModelFormulaKindsTest, EachKindShowsHowLme4IsCalled) {
  struct Case {
    ResponseKind::Kind kind;
    ResponseKind::Link link;
    std::optional<unsigned> trials;
    std::string modelA;
    std::string modelB;
  };
  const std::string a = "`if` + Cond + (1|`sub ject`)";
  const std::string b = "Cond + (1|`sub ject`)";
  const Case cases[] = {
      {ResponseKind::Measurement, ResponseKind::Logit, std::nullopt, a, b},
      {ResponseKind::Measurement, ResponseKind::Probit, std::nullopt, a, b},
      {ResponseKind::TwoOutcomes, ResponseKind::Logit, std::nullopt,
       "glmer(`correct answers` ~ " + a + ", family = binomial(link = \"logit\"))",
       "glmer(`correct answers` ~ " + b + ", family = binomial(link = \"logit\"))"},
      {ResponseKind::TwoOutcomes, ResponseKind::Probit, std::nullopt,
       "glmer(`correct answers` ~ " + a + ", family = binomial(link = \"probit\"))",
       "glmer(`correct answers` ~ " + b + ", family = binomial(link = \"probit\"))"},
      {ResponseKind::SuccessesOfTrials, ResponseKind::Probit, 4u,
       "glmer(cbind(`correct answers`, `n trials` - `correct answers`) ~ " + a +
           ", family = binomial(link = \"probit\"))",
       "glmer(cbind(`correct answers`, `n trials` - `correct answers`) ~ " + b +
           ", family = binomial(link = \"probit\"))"},
      {ResponseKind::Count, ResponseKind::Probit, std::nullopt,
       "glmer(`correct answers` ~ " + a + ", family = poisson(link = \"log\"))",
       "glmer(`correct answers` ~ " + b + ", family = poisson(link = \"log\"))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ResponseKind::label(c.kind) + " " + ResponseKind::linkName(c.link));
    classify(accuracyColumns());
    ASSERT_TRUE(LMMdata::setResponseKind(c.kind, c.link, c.trials));
    ModelFrame* frame = newWindow();
    EXPECT_EQ(textA(frame), "Model A is ");
    EXPECT_EQ(textB(frame), "Model B is ");
    choose(frame, {Choice::Fixed, 0, "", "if"});
    choose(frame, {Choice::Fixed, 0, "", "Cond"});
    choose(frame, {Choice::Intercept, 0, "sub ject", ""});
    choose(frame, {Choice::Fixed, 1, "", "Cond"});
    choose(frame, {Choice::Intercept, 1, "sub ject", ""});
    EXPECT_EQ(textA(frame), "Model A is : " + c.modelA);
    EXPECT_EQ(textB(frame), "Model B is : " + c.modelB);
    // The script is handed the right-hand sides, whatever the kind.
    EXPECT_EQ(frame->printModels(), (std::vector<std::string>{a, b}));
  }
}

// A glmer call longer than the window is wide: the window grows until the
// whole line shows, and stays on its screen.
TEST_F(ModelFormulaKindsTest, TheWindowGrowsToShowALongGlmerCallWhole) {
  classify(accuracyColumns());
  ASSERT_TRUE(LMMdata::setResponseKind(ResponseKind::SuccessesOfTrials, ResponseKind::Probit, 4u));
  ModelFrame* frame = newWindow();
  ASSERT_TRUE(waitUntilPlaced(frame));
  const wxSize before = frame->GetSize();
  for (const char* term : {"if", "Cond", "if:Cond"}) choose(frame, {Choice::Fixed, 0, "", term});
  choose(frame, {Choice::Slope, 0, "sub ject", "if"});
  choose(frame, {Choice::Slope, 0, "sub ject", "Cond"});
  ASSERT_GT(frame->m_ModelAText->GetBestSize().x, before.x) << "the call is not longer than the window";

  ASSERT_TRUE(WaitFor("the window to take its new width",
                      [&] { return frame->GetClientSize().x > frame->m_ModelAText->GetRect().GetRight(); }));
  EXPECT_EQ(frame->m_ModelAText->GetSize().x, frame->m_ModelAText->GetBestSize().x);
  EXPECT_GT(frame->GetSize().x, before.x);
  EXPECT_EQ(frame->GetSize().y, before.y);
  const int display = wxDisplay::GetFromWindow(frame);
  EXPECT_TRUE(wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display))
                  .GetClientArea()
                  .Contains(frame->GetScreenRect()));
}

}  // namespace
