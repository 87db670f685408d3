#pragma once

#include <string>
#include <vector>

#include "rrun/ScriptValues.h"

// Which small-sample test fits a pair of models, and why: Kenward-Roger's F
// test for linear models that differ only in fixed effects, the exact
// restricted likelihood-ratio test for linear models where the larger adds one
// variance and nothing else, the parametric bootstrap for every other nested
// pair and every generalized one.
namespace SmallSampleChoice {

// For the two right-hand sides (model A's, then model B's) and the script's
// name of the kind of response ("linear", ...).
ScriptValues::SmallSample forModels(const std::vector<std::string>& formulas, const std::string& responseKind,
                                    unsigned simulations);

}  // namespace SmallSampleChoice
