#pragma once

#include <string>

namespace PreparedRWarmUp {

// R code that a prepared R runs before it is ready: the comparison script
// itself, on a small linear comparison of data it writes in a folder of its
// own temporary folder, working there. The first fit, summary, plot, report
// and every other first call of the script are then made before the user's
// first press; the prepared R's reset afterwards (PreparedR) leaves nothing
// of it behind.
std::string code();

}  // namespace PreparedRWarmUp
