#pragma once

#include <string>

#include "rrun/ScriptSpec.h"

// The comparison script: the fixed R text of src/rrun/r/, compiled in, with
// the values of its ScriptSpec written into it as R code.
class ComparisonScript {
 public:
  static std::string compose(const ScriptSpec& parts);
  // The line that runs the script in an R console, as the user pastes it.
  static std::string sourceLine(const std::string& scriptPath);
};
