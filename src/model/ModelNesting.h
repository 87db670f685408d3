#pragma once

#include "model/ModelPair.h"

// Whether one model is a special case of the other, and what kind of test
// the likelihood-ratio test then is.
class ModelNesting {
 public:
  using Model = ModelPair::Model;

  // `small` is nested in `large` when every fixed term of small is one of
  // large, and for every random factor small's part is contained in large's:
  // no term, then an intercept, then uncorrelated slopes, then correlated
  // slopes, with small's slopes among large's.
  static bool isNestedIn(const Model& small, const Model& large);
  // Whether both models hold the same fixed terms.
  static bool sameFixed(const Model& a, const Model& b);
  // Whether both models hold the same random parts.
  static bool sameRandom(const Model& a, const Model& b);

  // What `large` adds to `small` in random-effect variances, for a nested
  // pair with the same fixed terms.
  struct Boundary {
    enum Kind {
      NoVarianceAdded,   // the p value needs no boundary note
      OneVariance,       // 50:50 mixture of chi-squared with q and q + 1 df
      SeveralVariances,  // conservative, no standard correction
    } kind = NoVarianceAdded;
    int q = 0;            // covariances that come with the one added variance
    unsigned factor = 0;  // the column of the factor it belongs to
  };
  static Boundary boundary(const Model& small, const Model& large);

  // The one random effect `large` adds for `factor`, on its own: the
  // factor's intercept when `small` leaves the factor out, else its one new
  // slope; none when it adds more than one slope.
  static std::optional<ModelPair::Effect> addedEffect(const Model& small, const Model& large,
                                                      unsigned factor);
};
