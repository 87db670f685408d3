#pragma once

// Terms and random parts of ModelPair values, written as the tests' tables
// write models: term({Cond, Cov}), intercept(P), correlated(P, {term({Cov})}).
#include <utility>
#include <vector>

#include "model/ModelPair.h"
#include "model/ModelTerm.h"

namespace ModelParts {

inline ModelTerm term(std::vector<unsigned> columns) { return ModelTerm(std::move(columns)); }
inline ModelPair::RandomPart intercept(unsigned factor) { return {factor, ModelPair::Random::Intercept, {}}; }
inline ModelPair::RandomPart correlated(unsigned factor, std::vector<ModelTerm> slopes) {
  return {factor, ModelPair::Random::CorrelatedSlopes, std::move(slopes)};
}
inline ModelPair::RandomPart uncorrelated(unsigned factor, std::vector<ModelTerm> slopes) {
  return {factor, ModelPair::Random::UncorrelatedSlopes, std::move(slopes)};
}

}  // namespace ModelParts
