/*
 * Maps a kind of response and a link to the parts of an lme4 call and to the labels shown for it.
 * Small predicates such as takesLink and takesTrials settle what a kind needs, and family and
 * responseSide build on them; shownModel joins the parts into one call. Apart from constant lists
 * and texts nothing is stored, so each answer depends on the arguments alone.
 */
#include "data/ResponseKind.h"

const std::vector<ResponseKind::Kind>& ResponseKind::kinds() {
  // A new kind needs an entry here as well as a case in label and scriptName, whose fallbacks
  // would otherwise answer for it.
  static const std::vector<Kind> all = {Measurement, TwoOutcomes,           SuccessesOfTrials,
                                        Count,       NegativeBinomialCount, CountWithObservationEffect};
  return all;
}

const std::vector<ResponseKind::Link>& ResponseKind::links() {
  static const std::vector<Link> all = {Logit, Probit};
  return all;
}

std::string ResponseKind::label(Kind kind, Link link) {
  const bool probit = takesLink(kind) && link == Probit;
  switch (kind) {
    case Measurement:
      return "Measurement (linear)";
    case TwoOutcomes:
      return probit ? "Two outcomes (probit)" : "Two outcomes (logistic)";
    case SuccessesOfTrials:
      return probit ? "Successes out of trials (probit)" : "Successes out of trials (binomial)";
    case Count:
      return "Count (Poisson)";
    case NegativeBinomialCount:
      return "Count (negative binomial)";
    case CountWithObservationEffect:
      return "Count (Poisson, " + kRowLevelEffect + ")";
  }
  return "";
}

const std::string ResponseKind::kObservationEffect = "(1 | .observation)";
const std::string ResponseKind::kRowLevelEffect = "row-level effect";

std::string ResponseKind::scriptName(Kind kind) {
  switch (kind) {
    case Measurement:
      return "linear";
    case TwoOutcomes:
      return "twoOutcomes";
    case SuccessesOfTrials:
      return "successes";
    case Count:
    // Both Poisson kinds share this name, so it takes hasObservationEffect to tell them apart.
    case CountWithObservationEffect:
      return "count";
    case NegativeBinomialCount:
      return "negativeBinomial";
  }
  return "linear";
}

bool ResponseKind::isLinear(Kind kind) { return kind == Measurement; }

bool ResponseKind::hasObservationEffect(Kind kind) { return kind == CountWithObservationEffect; }

std::string ResponseKind::linkName(Link link) { return link == Probit ? "probit" : "logit"; }

std::string ResponseKind::function(Kind kind) {
  if (isLinear(kind)) return "lmer";
  return kind == NegativeBinomialCount ? "glmer.nb" : "glmer";
}

bool ResponseKind::takesLink(Kind kind) { return kind == TwoOutcomes || kind == SuccessesOfTrials; }

bool ResponseKind::takesTrials(Kind kind) { return kind == SuccessesOfTrials; }

std::string ResponseKind::family(Kind kind, Link link) {
  if (takesLink(kind)) return "binomial(link = \"" + linkName(link) + "\")";
  if (kind == Count || kind == CountWithObservationEffect) return "poisson(link = \"log\")";
  return "";
}

std::string ResponseKind::responseSide(Kind kind, const std::string& response, const std::string& trials) {
  // A binomial model in R takes successes and failures, not the total, hence the subtraction:
  // cbind(hits, n - hits).
  if (takesTrials(kind)) return "cbind(" + response + ", " + trials + " - " + response + ")";
  return response;
}

std::string ResponseKind::shownModel(Kind kind, Link link, const std::string& response,
                                     const std::string& trials, const std::string& rightHandSide) {
  if (kind == Measurement) return rightHandSide;
  const std::string terms =
      hasObservationEffect(kind) ? rightHandSide + " + " + kObservationEffect : rightHandSide;
  // An empty family drops the whole argument: a negative binomial count gives glmer.nb(y ~ x +
  // (1|p)), while CountWithObservationEffect gives glmer(y ~ x + (1|p) + (1 | .observation),
  // family = poisson(link = "log")).
  const std::string familyText = family(kind, link);
  return function(kind) + "(" + responseSide(kind, response, trials) + " ~ " + terms +
         (familyText.empty() ? "" : ", family = " + familyText) + ")";
}
