/*
 * Picks the small-sample test for two models and writes the sentence that justifies the pick.
 * forModels finds which model is nested in the other, passes the pair to choose in the order
 * small, large, and then adds the larger model's number and the simulation count. choose returns
 * what one of three builders fills in: the test, its name and its reason, and for the exact test
 * also the added effect. forStore takes the same path with column titles, response kind and
 * simulation count read from LMMdata.
 */
#include "rrun/SmallSampleChoice.h"

#include "data/LMMdata.h"
#include "data/RName.h"
#include "model/ModelNesting.h"

namespace {

using SmallSample = ScriptValues::SmallSample;

const char* const kKenwardRoger = "Kenward-Roger's F test (pbkrtest's KRmodcomp, on REML fits)";
const char* const kExactRestricted =
    "the exact restricted likelihood-ratio test (RLRsim's exactRLRT, on REML fits)";
const char* const kBootstrap = "the parametric bootstrap (as pbkrtest's PBmodcomp computes it)";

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
                            const ModelPair::Effect& added) {
  SmallSample test;
  test.test = "exactRLRT";
  test.name = kExactRestricted;
  test.added = added;
  test.reason =
      larger + " adds exactly one random-effect variance (for " + factor +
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

// `small` must be nested in `large`. The first case that fits wins: a generalized pair, then equal
// random parts, then equal fixed parts with one added variance; the bootstrap takes the rest.
// `smaller` and `larger` are only the models' names for the reason text.
SmallSample choose(const ModelPair::Model& small, const ModelPair::Model& large,
                   const ModelPair::ColumnCode& code, const std::string& smaller, const std::string& larger,
                   bool linear) {
  if (!linear)
    return bootstrap(
        "the models are generalized linear mixed models, for which neither Kenward-Roger's F test "
        "nor the exact restricted test is defined.");
  // Needed twice: as the condition of the exact test, and for the wording of the bootstrap's
  // reason.
  const bool sameFixed = ModelNesting::sameFixed(small, large);
  if (ModelNesting::sameRandom(small, large)) return kenwardRoger();
  if (sameFixed) {
    const ModelNesting::Boundary boundary = ModelNesting::boundary(small, large);
    // The exact test's reason promises a variance "with no covariance", so q must be 0; with any
    // other q the pair goes on to the bootstrap.
    if (boundary.kind == ModelNesting::Boundary::OneVariance && boundary.q == 0) {
      const std::optional<ModelPair::Effect> added = ModelNesting::addedEffect(small, large, boundary.factor);
      // Without an added effect there is nothing to put in `added`, so the pair falls through to
      // the bootstrap.
      if (added) return exactRestricted(larger, smaller, code(boundary.factor), *added);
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

ScriptValues::SmallSample SmallSampleChoice::forModels(const ModelPair& models,
                                                       const ModelPair::ColumnCode& code,
                                                       ResponseKind::Kind kind, unsigned simulations) {
  const ModelPair::Model& a = models.models[0];
  const ModelPair::Model& b = models.models[1];
  // If each model is nested in the other, this one wins: A counts as the smaller and `larger`
  // becomes 2.
  const bool aInB = ModelNesting::isNestedIn(a, b);
  const bool linear = ResponseKind::isLinear(kind);
  SmallSample test;
  if (!aInB && !ModelNesting::isNestedIn(b, a)) {
    // `test.test` stays empty, which is how callers see that no test applies; `larger` keeps its
    // default.
    test.reason = "no small-sample test applies, since neither model is nested in the other.";
  } else {
    // The larger model's name opens the reason, hence its capital letter.
    test = aInB ? choose(a, b, code, "model A", "Model B", linear)
                : choose(b, a, code, "model B", "Model A", linear);
    test.larger = aInB ? 2 : 1;
  }
  test.simulations = simulations;
  return test;
}

ScriptValues::SmallSample SmallSampleChoice::forStore(const ModelPair& models) {
  const std::vector<std::string> titles = LMMdata::getColumnTitleVec();
  // Holds `titles` by reference, so it must not outlive this call; at() throws for a column number
  // past the titles.
  const auto code = [&titles](unsigned column) { return RName::code(titles.at(column)); };
  return forModels(models, code, LMMdata::getResponseKind(), LMMdata::m_BootstrapSimulations);
}
