#pragma once

#include <string>

#include "model/ModelFormula.h"

// Whether one model is a special case of the other, and what kind of test
// the likelihood-ratio test then is.
class ModelNesting {
 public:
  // `small` is nested in `large` when every fixed term of small is one of
  // large, and for every random factor small's part is contained in large's:
  // no term, then an intercept, then uncorrelated slopes, then correlated
  // slopes, with small's slopes among large's.
  static bool isNestedIn(const ModelFormula& small, const ModelFormula& large);

  // What `large` adds to `small` in random-effect variances, for a nested
  // pair with the same fixed terms.
  struct Boundary {
    enum Kind {
      NoVarianceAdded,   // the p value needs no boundary note
      OneVariance,       // 50:50 mixture of chi-squared with q and q + 1 df
      SeveralVariances,  // conservative, no standard correction
    } kind = NoVarianceAdded;
    int q = 0;           // covariances that come with the one added variance
    std::string factor;  // the factor it belongs to
  };
  static Boundary boundary(const ModelFormula& small, const ModelFormula& large);

 private:
  static bool contains(const ModelFormula::RandomPart& large, const ModelFormula::RandomPart& small);
};
