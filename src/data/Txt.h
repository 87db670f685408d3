#pragma once

#include <string>

// Text pieces shared by messages, file names and the R script.
class Txt {
 public:
  static const std::string endl;
  static const std::string tab;
  static const std::string space;
  static const std::string openCurlyBrackets;
  static const std::string closeCurlyBrackets;
  static const std::string sdQuote;
};
