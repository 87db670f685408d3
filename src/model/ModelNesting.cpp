/*
 * Compares two models by structure: whether one is nested in the other, whether their fixed or
 * random parts agree, and what the larger one adds to the random effects. Terms are reduced to
 * sets of sorted columns, so neither the order of variables nor that of terms matters. Random
 * parts are compared factor by factor over the factors of both models, by structure and slopes.
 * Counts of effects and covariances then tell whether exactly one variance is new.
 */
#include "model/ModelNesting.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

using Random = ModelPair::Random;
using Columns = std::vector<unsigned>;

// A term as the set of its columns.
Columns columnsOf(const ModelTerm& term) {
  Columns columns = term.m_Variables;
  std::sort(columns.begin(), columns.end());
  return columns;
}

std::set<Columns> termSet(const std::vector<ModelTerm>& terms) {
  std::set<Columns> set;
  for (const ModelTerm& term : terms) set.insert(columnsOf(term));
  return set;
}

bool isSubset(const std::set<Columns>& small, const std::set<Columns>& large) {
  // std::includes needs both ranges sorted alike, which std::set guarantees.
  return std::includes(large.begin(), large.end(), small.begin(), small.end());
}

// Random effects of a factor: an intercept and one per slope.
int effects(const ModelPair::RandomPart& part) {
  // Two distinct slopes give 3 effects. An Intercept part counts as 1 because chosenTerms leaves
  // its slopes empty.
  return part.structure == Random::None ? 0 : 1 + static_cast<int>(termSet(part.slopes).size());
}

int covariances(const ModelPair::RandomPart& part) {
  const int n = effects(part);
  // One covariance per pair of effects: 3 correlated effects have 3 * 2 / 2 = 3, uncorrelated ones
  // have 0.
  return part.structure == Random::CorrelatedSlopes ? n * (n - 1) / 2 : 0;
}

bool sameParts(const ModelPair::RandomPart& a, const ModelPair::RandomPart& b) {
  return a.structure == b.structure && termSet(a.slopes) == termSet(b.slopes);
}

// The union is needed because a factor may occur in only one of the models and still make them
// differ.
std::set<unsigned> allFactors(const ModelPair::Model& a, const ModelPair::Model& b) {
  std::set<unsigned> factors;
  for (const ModelPair::Model* model : {&a, &b})
    for (const ModelPair::RandomPart& part : model->random) factors.insert(part.factor);
  return factors;
}

bool contains(const ModelPair::RandomPart& large, const ModelPair::RandomPart& small) {
  const bool slopesAmong = isSubset(termSet(small.slopes), termSet(large.slopes));
  switch (small.structure) {
    case Random::None:
      return true;
    case Random::Intercept:
      return large.structure != Random::None;
    case Random::UncorrelatedSlopes:
      // Uncorrelated slopes fit into correlated ones, whose covariances can be zero; the reverse
      // does not hold.
      return (large.structure == Random::UncorrelatedSlopes || large.structure == Random::CorrelatedSlopes) &&
             slopesAmong;
    case Random::CorrelatedSlopes:
      return large.structure == Random::CorrelatedSlopes && slopesAmong;
  }
  return false;
}

}  // namespace

// Equal models count as nested in each other.
bool ModelNesting::isNestedIn(const Model& small, const Model& large) {
  if (!isSubset(termSet(small.fixed), termSet(large.fixed))) return false;
  for (unsigned factor : allFactors(small, large))
    if (!contains(large.randomPart(factor), small.randomPart(factor))) return false;
  return true;
}

bool ModelNesting::sameFixed(const Model& a, const Model& b) { return termSet(a.fixed) == termSet(b.fixed); }

bool ModelNesting::sameRandom(const Model& a, const Model& b) {
  const std::set<unsigned> factors = allFactors(a, b);
  return std::all_of(factors.begin(), factors.end(),
                     [&](unsigned factor) { return sameParts(a.randomPart(factor), b.randomPart(factor)); });
}

// Expects `small` to be nested in `large`; a factor that lost effects would lower the count.
ModelNesting::Boundary ModelNesting::boundary(const Model& small, const Model& large) {
  Boundary result;
  int addedVariances = 0;
  int changedFactors = 0;
  for (unsigned factor : allFactors(small, large)) {
    const ModelPair::RandomPart s = small.randomPart(factor);
    const ModelPair::RandomPart l = large.randomPart(factor);
    if (!sameParts(s, l)) ++changedFactors;
    const int added = effects(l) - effects(s);
    // Going from uncorrelated to correlated with the same slopes adds covariances but no variance,
    // so it ends here, though it counts as a changed factor.
    if (added == 0) continue;
    addedVariances += added;
    result.factor = factor;
    result.q = covariances(l) - covariances(s);
    // The one new effect must covary with all of the factor's effects or
    // with none, the structure otherwise unchanged (or growing from nothing
    // or an intercept).
    const bool sameKind =
        s.structure == l.structure || s.structure == Random::None || s.structure == Random::Intercept;
    // From an intercept to one correlated slope, effects go from 1 to 2 and q is 1, equal to
    // effects(s), so one variance is new. From one uncorrelated slope to two correlated ones, the
    // old effects gain a covariance too, and setting 2 forces SeveralVariances.
    if (added > 1 || !sameKind || (result.q != 0 && result.q != effects(s))) addedVariances = 2;
  }
  if (addedVariances == 0) return {};
  // One new variance is not enough if a second factor changed as well, for instance by gaining
  // covariances.
  if (addedVariances > 1 || changedFactors > 1) return {Boundary::SeveralVariances, 0, 0};
  result.kind = Boundary::OneVariance;
  return result;
}

std::optional<ModelPair::Effect> ModelNesting::addedEffect(const Model& small, const Model& large,
                                                           unsigned factor) {
  const ModelPair::RandomPart s = small.randomPart(factor);
  // A factor new to the model is reported by its intercept, given as an effect without a slope
  // term.
  if (s.structure == Random::None) return ModelPair::Effect{factor, std::nullopt};
  const ModelPair::RandomPart l = large.randomPart(factor);
  const std::set<Columns> smallSlopes = termSet(s.slopes);
  std::vector<ModelTerm> added;
  for (const ModelTerm& slope : l.slopes)
    if (!smallSlopes.count(columnsOf(slope))) added.push_back(slope);
  // No new slope, or more than one, cannot be named as a single effect, so the result is empty.
  if (added.size() != 1) return std::nullopt;
  return ModelPair::Effect{factor, added.front()};
}
