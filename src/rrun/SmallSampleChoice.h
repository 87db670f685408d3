#pragma once

#include "data/ResponseKind.h"
#include "model/ModelPair.h"
#include "rrun/ScriptValues.h"

// Which small-sample test fits a pair of models, and why: Kenward-Roger's F
// test for linear models that differ only in fixed effects, the exact
// restricted likelihood-ratio test for linear models where the larger adds one
// variance and nothing else, the parametric bootstrap for every other nested
// pair and every generalized one.
namespace SmallSampleChoice {

// For the two models and the kind of response; `code` names a column in the
// reasons (as the window's formulas name it).
ScriptValues::SmallSample forModels(const ModelPair& models, const ModelPair::ColumnCode& code,
                                    ResponseKind::Kind kind, unsigned simulations);
// The same for the store's columns, kind of response and simulations.
ScriptValues::SmallSample forStore(const ModelPair& models);

}  // namespace SmallSampleChoice
