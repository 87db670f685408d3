/*
 * Compares the fixed terms and random parts of two models to decide whether one is nested in the
 * other and which variances the larger one adds. Both questions walk the union of the models'
 * factors and compare the parts factor by factor. boundary expects a pair for which isNestedIn
 * holds, in the same argument order.
 */
#include "model/ModelNesting.h"

#include <algorithm>

namespace {

using Random = ModelFormula::Random;

// std::includes needs sorted ranges, which std::set provides; an empty small set is a subset of
// any other.
bool isSubset(const std::set<std::string>& small, const std::set<std::string>& large) {
  return std::includes(large.begin(), large.end(), small.begin(), small.end());
}

// Random effects of a factor: an intercept and one per slope.
int effects(const ModelFormula::RandomPart& part) {
  return part.structure == Random::None ? 0 : 1 + static_cast<int>(part.slopes.size());
}

// Each pair of correlated effects has one covariance: two slopes give n = 3 and 3 * 2 / 2 = 3.
int covariances(const ModelFormula::RandomPart& part) {
  const int n = effects(part);
  return part.structure == Random::CorrelatedSlopes ? n * (n - 1) / 2 : 0;
}

std::set<std::string> allFactors(const ModelFormula& a, const ModelFormula& b) {
  std::set<std::string> names = a.factors();
  const std::set<std::string> more = b.factors();
  names.insert(more.begin(), more.end());
  return names;
}

}  // namespace

bool ModelNesting::contains(const ModelFormula::RandomPart& large, const ModelFormula::RandomPart& small) {
  switch (small.structure) {
    case Random::None:
      return true;
    case Random::Intercept:
      return large.structure != Random::None;
    case Random::UncorrelatedSlopes:
      return (large.structure == Random::UncorrelatedSlopes || large.structure == Random::CorrelatedSlopes) &&
             isSubset(small.slopes, large.slopes);
    case Random::CorrelatedSlopes:
      return large.structure == Random::CorrelatedSlopes && isSubset(small.slopes, large.slopes);
  }
  return false;
}

bool ModelNesting::isNestedIn(const ModelFormula& small, const ModelFormula& large) {
  if (!isSubset(small.fixedTerms(), large.fixedTerms())) return false;
  for (const std::string& factor : allFactors(small, large))
    if (!contains(large.randomPart(factor), small.randomPart(factor))) return false;
  return true;
}

// Going from (1|g) to a correlated (A|g) adds one effect, 2 - 1, and one covariance, 1 - 0. That
// equals effects(s), so the result is OneVariance with q = 1.
ModelNesting::Boundary ModelNesting::boundary(const ModelFormula& small, const ModelFormula& large) {
  Boundary result;
  int addedVariances = 0;
  int changedFactors = 0;
  for (const std::string& factor : allFactors(small, large)) {
    const ModelFormula::RandomPart s = small.randomPart(factor);
    const ModelFormula::RandomPart l = large.randomPart(factor);
    if (s.structure != l.structure || s.slopes != l.slopes) ++changedFactors;
    const int added = effects(l) - effects(s);
    if (added == 0) continue;
    addedVariances += added;
    result.factor = factor;
    result.q = covariances(l) - covariances(s);
    // The one new effect must covary with all of the factor's effects or
    // with none, the structure otherwise unchanged (or growing from nothing
    // or an intercept).
    const bool sameKind =
        s.structure == l.structure || s.structure == Random::None || s.structure == Random::Intercept;
    // Setting 2 forces the SeveralVariances result below.
    if (added > 1 || !sameKind || (result.q != 0 && result.q != effects(s))) addedVariances = 2;
  }
  if (addedVariances == 0) return {};
  // A second factor that changed only its covariances also rules out OneVariance, though it added
  // no variance.
  if (addedVariances > 1 || changedFactors > 1) return {Boundary::SeveralVariances, 0, {}};
  result.kind = Boundary::OneVariance;
  return result;
}
