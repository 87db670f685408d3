#pragma once

#include <map>
#include <set>
#include <string>

// The terms of one model, read back from the formula right-hand side the
// Model Creation window renders: fixed terms joined by " + ", then one group
// per random factor, "(1|g)", "(x + z|g)" or "(x + z||g)". Names are kept as
// R code (backquoted where needed), so equal names are equal text.
class ModelFormula {
 public:
  // How a random factor enters, from least to most: not at all, a random
  // intercept, an intercept and uncorrelated slopes, an intercept and slopes
  // with their correlations.
  enum class Random { None = 0, Intercept = 1, UncorrelatedSlopes = 2, CorrelatedSlopes = 3 };
  struct RandomPart {
    Random structure = Random::None;
    std::set<std::string> slopes;
  };

  static ModelFormula parse(const std::string& formula);

  const std::set<std::string>& fixedTerms() const { return m_Fixed; }
  // The part of factor g; None when the model leaves g out.
  RandomPart randomPart(const std::string& factor) const;
  // Every factor either model names, for comparisons.
  std::set<std::string> factors() const;

 private:
  void addTerm(const std::string& term);
  void addGroup(const std::string& inside);

  std::set<std::string> m_Fixed;
  std::map<std::string, RandomPart> m_Random;
};
