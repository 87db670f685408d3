#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/RandomStructure.h"
#include "model/ModelTerm.h"

// Model A and model B as the Model Creation window builds them: each model's
// fixed terms and, per random factor, how the factor enters, every variable
// a column index. The lme4 formula text of a model is rendered here only.
struct ModelPair {
  using Random = RandomStructure;

  struct RandomPart {
    unsigned factor = 0;  // the factor's column
    Random structure = Random::None;
    std::vector<ModelTerm> slopes;  // none for Intercept
  };

  struct Model {
    std::vector<ModelTerm> fixed;
    // Only the factors that enter the model, in the window's order of the
    // random factors.
    std::vector<RandomPart> random;

    // The part of the factor's column; None when the model leaves it out.
    RandomPart randomPart(unsigned factor) const;
    bool hasRandomEffects() const { return !random.empty(); }
    // Models are the same when they hold the same terms, whatever their order.
    bool operator==(const Model& other) const;
    bool operator!=(const Model& other) const { return !(*this == other); }
  };

  // One random effect on its own: a factor's intercept, or one slope of it
  // without the intercept.
  struct Effect {
    unsigned factor = 0;
    std::optional<ModelTerm> slope;
  };

  // The R code of a column in a formula (its name, backquoted where needed).
  using ColumnCode = std::function<std::string(unsigned column)>;

  std::array<Model, 2> models;  // model A, model B

  // A term as R code: its columns' codes joined by ":", in column order.
  static std::string termCode(const ModelTerm& term, const ColumnCode& code);
  // The formula's right-hand side as lme4 takes it and the window shows it:
  // the fixed terms joined by " + ", then " + (1|g)", " + (x + z||g)" or
  // " + (x + z|g)" for each random factor.
  static std::string rightHandSide(const Model& model, const ColumnCode& code);
  // Both right-hand sides, model A's first.
  std::vector<std::string> rightHandSides(const ColumnCode& code) const;
  // "(1|g)" for an intercept, "(0 + x|g)" for a slope alone.
  static std::string effectCode(const Effect& effect, const ColumnCode& code);

  // The pair that right-hand sides in that text stand for, for callers that
  // have only the text. A name is column i when it is names[i] (the
  // columns' names as R gives them, RName::columnName); any other name, or
  // a grouping such as "a:b" after a bar, is kept as written in `others`,
  // and column names.size() + k stands for others[k].
  static ModelPair read(const std::vector<std::string>& formulas, const std::vector<std::string>& names,
                        std::vector<std::string>& others);
};
