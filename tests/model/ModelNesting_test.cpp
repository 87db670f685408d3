/*
 * Parses pairs of formula texts and checks nesting in both directions, then checks which
 * random-effect variances the larger formula adds to the smaller. The last test looks at the
 * parser alone, because the nesting answers rest on the sets of fixed terms and random slopes that
 * it yields.
 */
#include "model/ModelNesting.h"

#include <gtest/gtest.h>

#include "model/ModelFormula.h"

namespace {

using Kind = ModelNesting::Boundary::Kind;

// When neither formula nests in the other, `boundary` and `q` are mere fillers, since the test
// stops before comparing them.
struct PairCase {
  const char* a;
  const char* b;
  bool aInB;
  bool bInA;
  Kind boundary;  // what the larger adds to the smaller, for a nested pair
  // Compared only for OneVariance: the covariances that arrive with the new variance. Going from
  // (cov|p) to (cov + x|p), x covaries with the intercept and with cov, so 2; with || there are
  // none, so 0.
  int q;
};

const PairCase kPairs[] = {
    {"cond + (1|p)", "(1|p)", false, true, Kind::NoVarianceAdded, 0},
    {" + (1|p)", "cond + (1|p)", true, false, Kind::NoVarianceAdded, 0},
    {"cond + cov + (cov|p)", "cond + cov + (1|p)", false, true, Kind::OneVariance, 1},
    {"cond + (1|p)", "cond + (1|p) + (1|item)", true, false, Kind::OneVariance, 0},
    {"cond + (cov||p)", "cond + (1|p)", false, true, Kind::OneVariance, 0},
    {"cond + (cov + x||p)", "cond + (cov||p)", false, true, Kind::OneVariance, 0},
    {"cond + (cov + x|p)", "cond + (cov|p)", false, true, Kind::OneVariance, 2},
    {"cond + (cov|p)", "cond + (cov||p)", false, true, Kind::NoVarianceAdded, 0},
    {"cond + (cov + x|p)", "cond + (1|p)", false, true, Kind::SeveralVariances, 0},
    {"cond + (cov|p)", "cond + (1|item)", false, false, Kind::NoVarianceAdded, 0},
    {"cond + (cov|p) + (1|item)", "cond + (1|p)", false, true, Kind::SeveralVariances, 0},
    {"cond + (cov + x|p)", "cond + (cov||p)", false, true, Kind::SeveralVariances, 0},
    {"cond + (1|p)", "cov + (1|p)", false, false, Kind::NoVarianceAdded, 0},
    {"cond + cov + (cov|p)", "cond + cov + (cond|p)", false, false, Kind::NoVarianceAdded, 0},
    {"cond + (cov||p)", "cond + (x|p)", false, false, Kind::NoVarianceAdded, 0},
    {"`a + b` + (`x|y`|`p q`)", "`a + b` + (1|`p q`)", false, true, Kind::OneVariance, 1},
    {"a:b + (1|p)", "a + b + a:b + (1|p)", true, false, Kind::NoVarianceAdded, 0},
};

TEST(ModelNesting, NestedPairsAndWhatTheLargerAdds) {
  for (const PairCase& c : kPairs) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const ModelFormula a = ModelFormula::parse(c.a);
    const ModelFormula b = ModelFormula::parse(c.b);
    EXPECT_EQ(ModelNesting::isNestedIn(a, b), c.aInB);
    EXPECT_EQ(ModelNesting::isNestedIn(b, a), c.bInA);
    if (!c.aInB && !c.bInA) continue;
    // boundary() takes the smaller model first, so the direction of nesting decides the argument
    // order.
    const ModelNesting::Boundary boundary =
        c.aInB ? ModelNesting::boundary(a, b) : ModelNesting::boundary(b, a);
    EXPECT_EQ(boundary.kind, c.boundary);
    if (c.boundary == Kind::OneVariance) {
      EXPECT_EQ(boundary.q, c.q);
    }
  }
}

TEST(ModelFormula, ReadsTheRenderedFormula) {
  // The backquoted titles hold a plus sign, a bar and a space, none of which may split a term or a
  // random part.
  const ModelFormula model =
      ModelFormula::parse("A + `b + c` + A:`b + c` + (A + `x|y`||Participant) + (1|`it em`)");
  EXPECT_EQ(model.fixedTerms(), (std::set<std::string>{"A", "`b + c`", "A:`b + c`"}));
  const ModelFormula::RandomPart participant = model.randomPart("Participant");
  EXPECT_EQ(participant.structure, ModelFormula::Random::UncorrelatedSlopes);
  EXPECT_EQ(participant.slopes, (std::set<std::string>{"A", "`x|y`"}));
  EXPECT_EQ(model.randomPart("`it em`").structure, ModelFormula::Random::Intercept);
  // A factor the formula lacks is reported as None.
  EXPECT_EQ(model.randomPart("Item").structure, ModelFormula::Random::None);
}

}  // namespace
