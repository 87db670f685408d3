#pragma once

#include <string>

#include "rrun/ScriptSpec.h"

// The comparison script: the fixed R text of src/rrun/r/, compiled in, with
// the spec's values written into it as R code.
class ComparisonScript {
 public:
  static std::string compose(const ScriptSpec& spec);
  // The line that runs the script in an R console, as the user pastes it.
  static std::string sourceLine(const std::string& scriptPath);
};
