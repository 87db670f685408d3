#pragma once

#include <string>
#include <vector>

// What the response column holds, and so which mixed model lme4 fits to it:
// a measurement (a linear model, lmer), two outcomes (logistic), successes
// out of a number of trials (binomial) or a count (Poisson, log link). The
// two binomial kinds take a link, logit or probit.
//
// Each kind's texts live here once: the label the Classify window offers,
// the lme4 function, the family and the row-level effect that the script and
// the Model Creation window's formulas name (the script's R reads them from
// the values ComparisonScript writes in).
class ResponseKind {
 public:
  // The last two are the fixes for overdispersed counts: a negative binomial
  // model (lme4's glmer.nb), or a Poisson model with the row-level effect (a
  // random intercept with one level per row) in both models.
  enum Kind {
    Measurement = 0,
    TwoOutcomes = 1,
    SuccessesOfTrials = 2,
    Count = 3,
    NegativeBinomialCount = 4,
    CountWithObservationEffect = 5
  };
  enum Link { Logit = 0, Probit = 1 };

  // Every kind in the order the Classify window offers them, Measurement first.
  static const std::vector<Kind>& kinds();
  // Every link in the order offered, Logit first.
  static const std::vector<Link>& links();

  // "Measurement (linear)", "Two outcomes (logistic)", ...; the binomial
  // kinds' labels name the probit link when it is chosen: "Two outcomes
  // (probit)", "Successes out of trials (probit)".
  static std::string label(Kind kind, Link link = Logit);
  // "logit" or "probit", as R names the link.
  static std::string linkName(Link link);
  // "lmer" for Measurement, "glmer.nb" for the negative binomial count,
  // "glmer" for the others.
  static std::string function(Kind kind);
  // Whether the kind is fitted by a linear mixed model (lmer): Measurement.
  static bool isLinear(Kind kind);
  // The kind's name in the comparison script: "linear", "twoOutcomes",
  // "successes", "count" (both Poisson kinds) or "negativeBinomial".
  static std::string scriptName(Kind kind);
  // Whether both models get the row-level effect.
  static bool hasObservationEffect(Kind kind);
  // The random effect the script adds then, as lme4's formulas write it,
  // and its name in the labels.
  static const std::string kObservationEffect;
  static const std::string kRowLevelEffect;
  // Whether the kind is fitted with a link the user chooses (the two binomial kinds).
  static bool takesLink(Kind kind);
  // Whether the kind names a column of trials beside the response.
  static bool takesTrials(Kind kind);
  // The family argument as R code: "binomial(link = \"logit\")",
  // "binomial(link = \"probit\")", "poisson(link = \"log\")"; empty for
  // Measurement and the negative binomial count (lmer and glmer.nb take
  // none). The link is ignored where the kind takes none.
  static std::string family(Kind kind, Link link);
  // The left-hand side of the model formula as R code: the response, or
  // "cbind(successes, trials - successes)" for successes out of trials.
  // Names are R code already (RName::code).
  static std::string responseSide(Kind kind, const std::string& response, const std::string& trials);
  // The model line the Model Creation window shows for a formula right-hand
  // side: the right-hand side itself for Measurement (lmer's as ever), else
  // the call as lme4 is given it, e.g.
  // glmer(y ~ x + (1|p), family = binomial(link = "logit")).
  static std::string shownModel(Kind kind, Link link, const std::string& response, const std::string& trials,
                                const std::string& rightHandSide);
};
