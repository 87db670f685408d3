// The kinds of response: what the script and the windows take from them
// (lme4's function and family), and the store's rules for the trials column.
#include "data/ResponseKind.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/LMMdata.h"
#include "model/Create.h"
#include "support/TestFiles.h"

namespace {

// Checks the fixed texts that each kind of response yields, then the rules by which LMMdata stores
// a kind, its link and its trials column. The first two tests call the ResponseKind functions with
// plain arguments and touch no store. The ResponseKindStore tests start from a classified set of
// six columns, change the kind through setResponseKind and read the outcome back from the getters
// or from Create's fixed terms. LMMdata is static state shared by the tests, so the fixture resets
// it before and after each one.
TEST(ResponseKind, EachKindNamesItsLme4FunctionAndFamily) {
  struct Row {
    ResponseKind::Kind kind;
    const char* label;
    const char* function;
    const char* logitFamily;
    const char* probitFamily;
    bool link;
    bool trials;
  };
  // The order of the rows matters: it is compared with kinds() below. An empty family stands for a
  // call without a family argument, as with lmer and glmer.nb. The Poisson kinds take no link, so
  // both family columns hold the same text.
  const Row rows[] = {
      {ResponseKind::Measurement, "Measurement (linear)", "lmer", "", "", false, false},
      {ResponseKind::TwoOutcomes, "Two outcomes (logistic)", "glmer", "binomial(link = \"logit\")",
       "binomial(link = \"probit\")", true, false},
      {ResponseKind::SuccessesOfTrials, "Successes out of trials (binomial)", "glmer",
       "binomial(link = \"logit\")", "binomial(link = \"probit\")", true, true},
      {ResponseKind::Count, "Count (Poisson)", "glmer", "poisson(link = \"log\")", "poisson(link = \"log\")",
       false, false},
      {ResponseKind::NegativeBinomialCount, "Count (negative binomial)", "glmer.nb", "", "", false, false},
      {ResponseKind::CountWithObservationEffect, "Count (Poisson, row-level effect)", "glmer",
       "poisson(link = \"log\")", "poisson(link = \"log\")", false, false},
  };
  std::vector<ResponseKind::Kind> offered;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    offered.push_back(row.kind);
    // Without a link argument the label is the logit one: "Two outcomes (logistic)", as the
    // explicit Logit call further down also gives.
    EXPECT_EQ(ResponseKind::label(row.kind), row.label);
    EXPECT_EQ(ResponseKind::function(row.kind), row.function);
    EXPECT_EQ(ResponseKind::family(row.kind, ResponseKind::Logit), row.logitFamily);
    EXPECT_EQ(ResponseKind::family(row.kind, ResponseKind::Probit), row.probitFamily);
    EXPECT_EQ(ResponseKind::takesLink(row.kind), row.link);
    EXPECT_EQ(ResponseKind::takesTrials(row.kind), row.trials);
  }
  // Vector equality covers order as well as content, so a kind added to kinds() without a row
  // here, or moved, fails the test.
  EXPECT_EQ(ResponseKind::kinds(), offered);
  // The binomial kinds' labels follow the link; the others have none to follow.
  EXPECT_EQ(ResponseKind::label(ResponseKind::TwoOutcomes, ResponseKind::Probit), "Two outcomes (probit)");
  EXPECT_EQ(ResponseKind::label(ResponseKind::SuccessesOfTrials, ResponseKind::Probit),
            "Successes out of trials (probit)");
  EXPECT_EQ(ResponseKind::label(ResponseKind::Count, ResponseKind::Probit), "Count (Poisson)");
  EXPECT_EQ(ResponseKind::label(ResponseKind::TwoOutcomes, ResponseKind::Logit), "Two outcomes (logistic)");
  EXPECT_EQ(ResponseKind::links(),
            (std::vector<ResponseKind::Link>{ResponseKind::Logit, ResponseKind::Probit}));
}

// The shown line keeps a measurement's right-hand side byte for byte,
// including the leading " + " of a model without fixed terms.
TEST(ResponseKind, ShownModelOfAMeasurementIsTheRightHandSideItself) {
  // Probit is passed to kinds that take no link, to show that it leaves their text alone. The
  // right-hand side is pasted in untrimmed: " + (1|p)" gives "y ~  + (1|p)" with two spaces, and
  // an empty one gives "y ~ " directly before the comma.
  for (const std::string rhs : {"", " + (1|p)", "x + (x||p)"}) {
    EXPECT_EQ(ResponseKind::shownModel(ResponseKind::Measurement, ResponseKind::Probit, "y", "n", rhs), rhs);
    EXPECT_EQ(ResponseKind::shownModel(ResponseKind::Count, ResponseKind::Probit, "y", "n", rhs),
              "glmer(y ~ " + rhs + ", family = poisson(link = \"log\"))");
  }
  EXPECT_EQ(ResponseKind::shownModel(ResponseKind::NegativeBinomialCount, ResponseKind::Logit, "y", "n", "x"),
            "glmer.nb(y ~ x)");
  // The row-level effect is added after the user's terms, and the family stays that of a plain
  // Count; only the extra term tells the two apart.
  EXPECT_EQ(
      ResponseKind::shownModel(ResponseKind::CountWithObservationEffect, ResponseKind::Logit, "y", "n", "x"),
      "glmer(y ~ x + (1 | .observation), family = poisson(link = \"log\"))");
  // A binomial response in R is a pair of successes and failures, so the trials are turned into
  // failures by subtraction: 3 hits of 4 trials become cbind(3, 1). The quoted name has to appear
  // in both places.
  EXPECT_EQ(ResponseKind::responseSide(ResponseKind::SuccessesOfTrials, "`k hits`", "n"),
            "cbind(`k hits`, n - `k hits`)");
  EXPECT_EQ(ResponseKind::responseSide(ResponseKind::TwoOutcomes, "`k hits`", "n"), "`k hits`");
}

class ResponseKindStore : public testing::Test {
 protected:
  // Columns: 0 response, 1 participant, 2 other random, 3 covariate, 4 and 5 without a role.
  void SetUp() override {
    TestFiles::resetDataStore();
    LMMdata::m_ColumnTitleVec = {"hits", "subject", "item", "age", "cond", "trials"};
    LMMdata::m_NVariables = 6;
    // The participant's column comes first and the response's second, so 1, 0 makes "subject" the
    // participant and "hits" the response. Both flag lists need one entry per column. A failed
    // ASSERT here keeps the test body from running on a half-prepared store.
    ASSERT_TRUE(LMMdata::Classified(1, 0, {false, false, true, false, false, false},
                                    {false, false, false, true, false, false}));
  }
  void TearDown() override { TestFiles::resetDataStore(); }
};

TEST_F(ResponseKindStore, StartsAsAMeasurementWithTheLogitLinkAndNoTrials) {
  EXPECT_EQ(LMMdata::getResponseKind(), ResponseKind::Measurement);
  EXPECT_EQ(LMMdata::getLink(), ResponseKind::Logit);
  EXPECT_EQ(LMMdata::getTrials(), std::nullopt);
}

TEST_F(ResponseKindStore, TheTrialsAreAColumnWithoutARole) {
  struct Case {
    const char* what;
    std::optional<unsigned> trials;
    bool taken;
  };
  // Column numbers count from 0, so with six columns 5 is the last valid one and 6 the first
  // beyond the end.
  const Case cases[] = {
      {"no column", std::nullopt, false},    {"the response", 0u, false}, {"the participant", 1u, false},
      {"a random factor", 2u, false},        {"a covariate", 3u, false},  {"past the last column", 6u, false},
      {"a column without a role", 5u, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a kind and a link that both differ from those requested next, so a
    // refusal that recorded just one of them would show.
    ASSERT_TRUE(LMMdata::setResponseKind(ResponseKind::Count, ResponseKind::Logit, std::nullopt));
    EXPECT_EQ(LMMdata::setResponseKind(ResponseKind::SuccessesOfTrials, ResponseKind::Probit, c.trials),
              c.taken);
    // A refusal records nothing.
    EXPECT_EQ(LMMdata::getResponseKind(), c.taken ? ResponseKind::SuccessesOfTrials : ResponseKind::Count);
    EXPECT_EQ(LMMdata::getLink(), c.taken ? ResponseKind::Probit : ResponseKind::Logit);
    EXPECT_EQ(LMMdata::getTrials(), c.taken ? c.trials : std::nullopt);
  }
}

TEST_F(ResponseKindStore, AKindWithoutTrialsKeepsNone) {
  // Column 5 is stored first so that there is something to drop. The second call names the same
  // column and is still accepted: a kind without trials ignores the number rather than refusing
  // it.
  ASSERT_TRUE(LMMdata::setResponseKind(ResponseKind::SuccessesOfTrials, ResponseKind::Logit, 5u));
  ASSERT_TRUE(LMMdata::setResponseKind(ResponseKind::TwoOutcomes, ResponseKind::Probit, 5u));
  EXPECT_EQ(LMMdata::getTrials(), std::nullopt);
}

// Like the response, the trials column is a number beside the model, not
// one of its fixed factors.
TEST_F(ResponseKindStore, TheTrialsColumnIsNoFixedTerm) {
  // The terms are fetched anew at each call, because the list depends on the kind held in the
  // store at that moment.
  const auto mainEffects = [] {
    std::vector<std::string> names;
    for (const ModelTerm& term : Create::FixedTerms(0)) names.push_back(term.getString());
    return names;
  };
  // As a Measurement, "trials" is just another column without a role and is offered beside "cond";
  // the response, the participant and the other random factor are left out already.
  EXPECT_EQ(mainEffects(), (std::vector<std::string>{"age", "cond", "trials"}));
  ASSERT_TRUE(LMMdata::setResponseKind(ResponseKind::SuccessesOfTrials, ResponseKind::Logit, 5u));
  EXPECT_EQ(mainEffects(), (std::vector<std::string>{"age", "cond"}));
  EXPECT_EQ(Create::FixedVariableCount(), 2u);
}

TEST_F(ResponseKindStore, ReadingAFileStartsAgainAsAMeasurement) {
  const std::string dir = TestFiles::makeTempDir();
  TestFiles::writeFile(dir + "/hits.csv", "hits;subject;item;age;cond;trials\n3;s1;i1;20,5;a;4\n");
  // Kind, link and trials are all moved off their starting values before the read, so each check
  // below proves a reset and not a value that was never changed.
  ASSERT_TRUE(LMMdata::setResponseKind(ResponseKind::SuccessesOfTrials, ResponseKind::Probit, 5u));
  LMMdata::read(dir + "/hits.csv");
  EXPECT_EQ(LMMdata::getResponseKind(), ResponseKind::Measurement);
  EXPECT_EQ(LMMdata::getLink(), ResponseKind::Logit);
  EXPECT_EQ(LMMdata::getTrials(), std::nullopt);
  TestFiles::removeAll(dir);
}

}  // namespace
