#include "rrun/SmallSampleChoice.h"

#include <algorithm>
#include <iterator>

#include "model/ModelFormula.h"
#include "model/ModelNesting.h"
#include "data/RName.h"

namespace {

using SmallSample = ScriptValues::SmallSample;

const char* const kKenwardRoger = "Kenward-Roger's F test (pbkrtest's KRmodcomp, on REML fits)";
const char* const kExactRestricted =
    "the exact restricted likelihood-ratio test (RLRsim's exactRLRT, on REML fits)";
const char* const kBootstrap = "the parametric bootstrap (as pbkrtest's PBmodcomp computes it)";

bool sameRandomParts(const ModelFormula& a, const ModelFormula& b) {
  std::set<std::string> factors = a.factors();
  const std::set<std::string> more = b.factors();
  factors.insert(more.begin(), more.end());
  return std::all_of(factors.begin(), factors.end(), [&](const std::string& factor) {
    const ModelFormula::RandomPart x = a.randomPart(factor);
    const ModelFormula::RandomPart y = b.randomPart(factor);
    return x.structure == y.structure && x.slopes == y.slopes;
  });
}

// The random effect `large` adds for `factor`: its intercept when `small`
// leaves the factor out, else the one new slope, on its own.
std::string addedTerm(const ModelFormula& small, const ModelFormula& large, const std::string& factor) {
  const ModelFormula::RandomPart s = small.randomPart(factor);
  if (s.structure == ModelFormula::Random::None) return "(1|" + factor + ")";
  const ModelFormula::RandomPart l = large.randomPart(factor);
  std::vector<std::string> added;
  std::set_difference(l.slopes.begin(), l.slopes.end(), s.slopes.begin(), s.slopes.end(),
                      std::back_inserter(added));
  return added.size() == 1 ? "(0 + " + added.front() + "|" + factor + ")" : std::string();
}

SmallSample kenwardRoger() {
  SmallSample test;
  test.test = "KR";
  test.name = kKenwardRoger;
  test.reason =
      "the two linear models differ only in their fixed effects. With few participants or items the "
      "chi-squared p value of fixed effects is too small; Kenward and Roger's F test corrects the statistic "
      "and its denominator degrees of freedom for the number of groups (Kenward & Roger, 1997, Biometrics "
      "53, 983-997; pbkrtest: Halekoh & Hojsgaard, 2014, Journal of Statistical Software 59(9)).";
  return test;
}

SmallSample exactRestricted(const std::string& larger, const std::string& smaller, const std::string& factor,
                            const std::string& term) {
  SmallSample test;
  test.test = "exactRLRT";
  test.name = kExactRestricted;
  test.term = term;
  test.reason =
      larger + " adds exactly one random-effect variance (for " + RName::columnName(factor) +
      ", with no covariance) and nothing else to " + smaller +
      ". A variance tested at zero lies on the boundary of its range, where the chi-squared p value "
      "is conservative; the exact restricted likelihood-ratio test takes the statistic's exact "
      "distribution under the smaller model instead (Crainiceanu & Ruppert, 2004, Journal of the "
      "Royal Statistical Society B 66, 165-185; Scheipl, Greven & Kuchenhoff, 2008, Computational "
      "Statistics & Data Analysis 52, 3283-3299).";
  return test;
}

SmallSample bootstrap(const std::string& why) {
  SmallSample test;
  test.test = "PB";
  test.name = kBootstrap;
  test.reason =
      why +
      " The parametric bootstrap simulates responses from the smaller model, fits both models to each, "
      "and takes the p value from how often the simulated likelihood-ratio statistic reaches the "
      "observed one (Halekoh & Hojsgaard, 2014, Journal of Statistical Software 59(9)).";
  return test;
}

SmallSample choose(const ModelFormula& small, const ModelFormula& large, const std::string& smaller,
                   const std::string& larger, bool linear) {
  if (!linear)
    return bootstrap(
        "the models are generalized linear mixed models, for which neither Kenward-Roger's F test "
        "nor the exact restricted test is defined.");
  const bool sameFixed = small.fixedTerms() == large.fixedTerms();
  if (sameRandomParts(small, large)) return kenwardRoger();
  if (sameFixed) {
    const ModelNesting::Boundary boundary = ModelNesting::boundary(small, large);
    if (boundary.kind == ModelNesting::Boundary::OneVariance && boundary.q == 0) {
      const std::string term = addedTerm(small, large, boundary.factor);
      if (!term.empty()) return exactRestricted(larger, smaller, boundary.factor, term);
    }
  }
  return bootstrap(
      larger + " adds to " + smaller +
      (sameFixed ? " random-effect variances or covariances"
                 : " fixed effects together with random effects") +
      ", which neither Kenward-Roger's F test (fixed effects only) nor the exact restricted test "
      "(one variance only) covers.");
}

}  // namespace

ScriptValues::SmallSample SmallSampleChoice::forModels(const std::vector<std::string>& formulas,
                                                       const std::string& responseKind,
                                                       unsigned simulations) {
  const ModelFormula a = ModelFormula::parse(formulas.at(0));
  const ModelFormula b = ModelFormula::parse(formulas.at(1));
  const bool aInB = ModelNesting::isNestedIn(a, b);
  SmallSample test;
  if (!aInB && !ModelNesting::isNestedIn(b, a)) {
    test.reason = "no small-sample test applies, since neither model is nested in the other.";
  } else {
    test = aInB ? choose(a, b, "model A", "Model B", responseKind == "linear")
                : choose(b, a, "model B", "Model A", responseKind == "linear");
    test.larger = aInB ? 2 : 1;
  }
  test.simulations = simulations;
  return test;
}
