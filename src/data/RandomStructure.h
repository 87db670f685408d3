#pragma once

// How a random factor enters a model, from least to most: not at all, a
// random intercept, an intercept and uncorrelated slopes, an intercept and
// slopes with their correlations. The pair of models (ModelPair::Random), the
// Model Creation window's factors and the choices of a comparison
// (ComparisonChoices) all describe a factor by it.
enum class RandomStructure { None, Intercept, UncorrelatedSlopes, CorrelatedSlopes };
