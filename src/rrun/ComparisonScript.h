#pragma once

#include <string>

#include "rrun/ScriptValues.h"

// The comparison script: the fixed R text of src/rrun/r/, compiled in, with
// the values of its ScriptValues written into it as R code.
class ComparisonScript {
 public:
  static std::string compose(const ScriptValues& parts);
  // The line that runs the script in an R console, as the user pastes it.
  static std::string sourceLine(const std::string& scriptPath);
};
