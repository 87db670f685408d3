// Whether one model is nested in the other, what the larger adds, and which
// small-sample test follows, decided on ModelPair values.
#include "model/ModelNesting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/RName.h"
#include "data/ResponseKind.h"
#include "model/ModelPair.h"
#include "rrun/SmallSampleChoice.h"
#include "support/ModelParts.h"

namespace {

using Kind = ModelNesting::Boundary::Kind;
using Random = ModelPair::Random;
using Model = ModelPair::Model;

// The columns of every case, by these titles.
enum Column : unsigned { P, Item, Cond, Cov, X, AB, XY, PQ };
// Indexed by Column, so titles and enumerators must stay in the same order and grow together. The
// last three titles are not valid R names and have to appear back-quoted in code.
const std::vector<std::string> kTitles = {"participant", "item", "cond", "cov", "x", "a + b", "x|y", "p q"};

// Turns a column number of a ModelPair into R code and is passed to the functions that print
// effects. at() throws for a number beyond the titles instead of reading past the end.
std::string code(unsigned column) { return RName::code(kTitles.at(column)); }

using ModelParts::correlated;
using ModelParts::intercept;
using ModelParts::term;
using ModelParts::uncorrelated;

// One pair of models with what is expected of it. The rows below fill the members by position, so
// their order here must not change on its own. Pairs nested neither way have NoVarianceAdded as a
// filler that is not compared.
struct PairCase {
  const char* what;
  Model a;
  Model b;
  bool aInB;
  bool bInA;
  Kind boundary;  // what the larger adds to the smaller, for a nested pair
  // Compared only for Kind::OneVariance, and 0 as a filler elsewhere. In the rows a first
  // correlated slope beside the intercept gives 1, a second correlated slope 2, and an
  // uncorrelated slope 0.
  int q;
  const char* linearTest;  // the small-sample test of two linear models
  const char* added;       // exactRLRT: the effect the larger adds, alone
};

// The rows show how the test follows from the difference. Fixed terms alone give KR; exactly one
// new variance without a covariance, and nothing else, gives exactRLRT; other nested differences
// give PB. Adding only a correlation is PB too, although no variance is added, and so is one new
// variance that comes together with a fixed term or with a correlation. Pairs nested neither way
// get an empty test name.
std::vector<PairCase> pairCases() {
  const ModelTerm cond = term({Cond}), cov = term({Cov}), x = term({X});
  return {
      {"a fixed term more",
       {{cond}, {intercept(P)}},
       {{}, {intercept(P)}},
       false,
       true,
       Kind::NoVarianceAdded,
       0,
       "KR",
       ""},
      {"a fixed term less",
       {{}, {intercept(P)}},
       {{cond}, {intercept(P)}},
       true,
       false,
       Kind::NoVarianceAdded,
       0,
       "KR",
       ""},
      {"fixed terms in another order",
       {{cov, cond}, {intercept(P)}},
       {{cond}, {intercept(P)}},
       false,
       true,
       Kind::NoVarianceAdded,
       0,
       "KR",
       ""},
      {"a correlated slope added to an intercept",
       {{cond, cov}, {correlated(P, {cov})}},
       {{cond, cov}, {intercept(P)}},
       false,
       true,
       Kind::OneVariance,
       1,
       "PB",
       ""},
      {"a second factor's intercept",
       {{cond}, {intercept(P)}},
       {{cond}, {intercept(P), intercept(Item)}},
       true,
       false,
       Kind::OneVariance,
       0,
       "exactRLRT",
       "(1|item)"},
      {"an uncorrelated slope added to an intercept",
       {{cond}, {uncorrelated(P, {cov})}},
       {{cond}, {intercept(P)}},
       false,
       true,
       Kind::OneVariance,
       0,
       "exactRLRT",
       "(0 + cov|participant)"},
      {"a second uncorrelated slope",
       {{cond}, {uncorrelated(P, {cov, x})}},
       {{cond}, {uncorrelated(P, {cov})}},
       false,
       true,
       Kind::OneVariance,
       0,
       "exactRLRT",
       "(0 + x|participant)"},
      {"a second correlated slope",
       {{cond}, {correlated(P, {cov, x})}},
       {{cond}, {correlated(P, {cov})}},
       false,
       true,
       Kind::OneVariance,
       2,
       "PB",
       ""},
      {"only the correlation added",
       {{cond}, {correlated(P, {cov})}},
       {{cond}, {uncorrelated(P, {cov})}},
       false,
       true,
       Kind::NoVarianceAdded,
       0,
       "PB",
       ""},
      {"two slopes added at once",
       {{cond}, {correlated(P, {cov, x})}},
       {{cond}, {intercept(P)}},
       false,
       true,
       Kind::SeveralVariances,
       0,
       "PB",
       ""},
      {"other factors",
       {{cond}, {correlated(P, {cov})}},
       {{cond}, {intercept(Item)}},
       false,
       false,
       Kind::NoVarianceAdded,
       0,
       "",
       ""},
      {"two factors changed",
       {{cond}, {correlated(P, {cov}), intercept(Item)}},
       {{cond}, {intercept(P)}},
       false,
       true,
       Kind::SeveralVariances,
       0,
       "PB",
       ""},
      {"slopes and their correlations added",
       {{cond}, {correlated(P, {cov, x})}},
       {{cond}, {uncorrelated(P, {cov})}},
       false,
       true,
       Kind::SeveralVariances,
       0,
       "PB",
       ""},
      {"other fixed terms",
       {{cond}, {intercept(P)}},
       {{cov}, {intercept(P)}},
       false,
       false,
       Kind::NoVarianceAdded,
       0,
       "",
       ""},
      {"slopes of other terms",
       {{cond, cov}, {correlated(P, {cov})}},
       {{cond, cov}, {correlated(P, {cond})}},
       false,
       false,
       Kind::NoVarianceAdded,
       0,
       "",
       ""},
      {"uncorrelated against correlated other slopes",
       {{cond}, {uncorrelated(P, {cov})}},
       {{cond}, {correlated(P, {x})}},
       false,
       false,
       Kind::NoVarianceAdded,
       0,
       "",
       ""},
      {"odd titles",
       {{term({AB})}, {correlated(PQ, {term({XY})})}},
       {{term({AB})}, {intercept(PQ)}},
       false,
       true,
       Kind::OneVariance,
       1,
       "PB",
       ""},
      {"an interaction alone against it with its main effects",
       {{term({Cond, Cov})}, {intercept(P)}},
       {{cond, cov, term({Cov, Cond})}, {intercept(P)}},
       true,
       false,
       Kind::NoVarianceAdded,
       0,
       "KR",
       ""},
      {"fixed and random effects added",
       {{cond, cov}, {correlated(P, {cov})}},
       {{cov}, {intercept(P)}},
       false,
       true,
       Kind::OneVariance,
       1,
       "PB",
       ""},
  };
}

TEST(ModelNesting, NestedPairsWhatTheLargerAddsAndTheSmallSampleTest) {
  for (const PairCase& c : pairCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ModelNesting::isNestedIn(c.a, c.b), c.aInB);
    EXPECT_EQ(ModelNesting::isNestedIn(c.b, c.a), c.bInA);
    EXPECT_FALSE(c.a == c.b);
    const ModelPair pair{{c.a, c.b}};
    const ScriptValues::SmallSample test =
        SmallSampleChoice::forModels(pair, code, ResponseKind::Measurement, 333);
    EXPECT_EQ(test.test, c.linearTest);
    EXPECT_EQ(test.added ? ModelPair::effectCode(*test.added, code) : "", c.added);
    // The number of simulations is passed through whichever test is chosen, KR included.
    EXPECT_EQ(test.simulations, 333u);
    // The row ends here for such a pair: with no larger model there is neither a boundary nor a
    // larger side to compare.
    if (!c.aInB && !c.bInA) {
      EXPECT_EQ(test.reason, "no small-sample test applies, since neither model is nested in the other.");
      continue;
    }
    // Counted from 1: 2 means that the second model, B, is the larger.
    EXPECT_EQ(test.larger, c.aInB ? 2 : 1);
    // The smaller model goes first, so the arguments are swapped when B is nested in A. For a
    // second factor's intercept, A is nested in B and boundary(a, b) reports one variance.
    const ModelNesting::Boundary boundary =
        c.aInB ? ModelNesting::boundary(c.a, c.b) : ModelNesting::boundary(c.b, c.a);
    EXPECT_EQ(boundary.kind, c.boundary);
    if (c.boundary == Kind::OneVariance) EXPECT_EQ(boundary.q, c.q);
    // Generalized models always get the bootstrap.
    for (const ResponseKind::Kind kind : {ResponseKind::TwoOutcomes, ResponseKind::Count})
      EXPECT_EQ(SmallSampleChoice::forModels(pair, code, kind, 333).test, "PB");
  }
}

// Order is ignored at three depths: the variables in an interaction, the terms of a model, and the
// random factors with their slopes. Equal models are nested in each other both ways, so nesting
// does not mean strictly smaller.
TEST(ModelNesting, TheSameModelsAreTheSameWhateverTheOrderOfTheirTerms) {
  const ModelTerm cond = term({Cond}), cov = term({Cov}), x = term({X});
  const std::pair<Model, Model> same[] = {
      {{{cond, cov, term({Cond, Cov})}, {intercept(P), correlated(Item, {cov, x})}},
       {{cov, term({Cov, Cond}), cond}, {correlated(Item, {x, cov}), intercept(P)}}},
      {{{}, {uncorrelated(P, {cov})}}, {{}, {uncorrelated(P, {cov})}}},
  };
  for (const auto& [a, b] : same) {
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(ModelNesting::isNestedIn(a, b));
    EXPECT_TRUE(ModelNesting::isNestedIn(b, a));
    EXPECT_EQ(ModelNesting::boundary(a, b).kind, Kind::NoVarianceAdded);
  }
  // Each random-structure difference makes another model.
  const Model base{{cond}, {correlated(P, {cov})}};
  // Against base the variants change one thing in the random effects: the structure, a slope more
  // or another slope, another factor, no factor at all, or a factor more.
  const Model others[] = {
      {{cond}, {uncorrelated(P, {cov})}},
      {{cond}, {intercept(P)}},
      {{cond}, {correlated(P, {cov, x})}},
      {{cond}, {correlated(Item, {cov})}},
      {{cond}, {correlated(P, {x})}},
      {{cond}, {}},
      {{cond}, {correlated(P, {cov}), intercept(Item)}},
  };
  for (const Model& other : others) EXPECT_TRUE(base != other) << ModelPair::rightHandSide(other, code);
}

TEST(ModelNesting, EachTestsReasonNamesTheFactorAndGivesItsSource) {
  const ModelTerm cond = term({Cond}), cov = term({Cov});
  // Pairs with the opening words of the reason and a source it must cite. The second pair adds an
  // intercept for PQ, titled "p q", so the reason must name that factor back-quoted.
  const struct {
    ModelPair pair;
    const char* source;
    const char* start;
  } cases[] = {
      {{{Model{{cond, cov}, {intercept(P)}}, Model{{cov}, {intercept(P)}}}},
       "Kenward & Roger, 1997",
       "the two linear models differ only in their fixed effects"},
      {{{Model{{cov}, {intercept(P)}}, Model{{cov}, {intercept(P), intercept(PQ)}}}},
       "Crainiceanu & Ruppert, 2004",
       "Model B adds exactly one random-effect variance (for `p q`, with no covariance) and nothing else to "
       "model A"},
      {{{Model{{cov}, {intercept(P)}}, Model{{cov}, {correlated(P, {cov})}}}},
       "Halekoh & Hojsgaard, 2014",
       "Model B adds to model A random-effect variances or covariances"},
      {{{Model{{cond, cov}, {correlated(P, {cov})}}, Model{{cov}, {intercept(P)}}}},
       "Halekoh & Hojsgaard, 2014",
       "Model A adds to model B fixed effects together with random effects"},
  };
  for (const auto& c : cases) {
    const std::string reason =
        SmallSampleChoice::forModels(c.pair, code, ResponseKind::Measurement, 1000).reason;
    // rfind from position 0 can match at the very start alone, so this tests the prefix; the
    // source may stand anywhere in the text.
    EXPECT_EQ(reason.rfind(c.start, 0), 0u) << reason;
    EXPECT_NE(reason.find(c.source), std::string::npos) << reason;
  }
  // The first pair again, whose reason as a measurement speaks of two linear models. With a
  // two-outcome response the kind of model outweighs the nesting, and the reason says so.
  const std::string generalized =
      SmallSampleChoice::forModels(cases[0].pair, code, ResponseKind::TwoOutcomes, 1000).reason;
  EXPECT_EQ(generalized.rfind("the models are generalized linear mixed models", 0), 0u) << generalized;
}

}  // namespace
