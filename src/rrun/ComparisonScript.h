#pragma once

#include <string>

#include "rrun/ScriptValues.h"

// The comparison script: the fixed R text of src/rrun/r/, compiled in, with
// the values of its ScriptValues written into it as R code.
class ComparisonScript {
 public:
  static std::string compose(const ScriptValues& parts);
  // The functions of every comparison script, the R files of src/rrun/r/ that
  // only define functions, in the order the script holds them.
  static std::string functions();
  // The line that runs the script in an R console, as the user pastes it.
  static std::string sourceLine(const std::string& scriptPath);
};
