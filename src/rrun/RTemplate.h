#pragma once

#include <map>
#include <string>
#include <string_view>

// Fills an R text whose data-dependent parts are placeholders: R names of the
// form ..name.. (so that the text still parses as R). Each is replaced by its
// value in one pass over the text, so a value is never read for placeholders
// again, whatever it holds. A placeholder alone on its line whose value is
// empty takes its line with it.
class RTemplate {
 public:
  using Values = std::map<std::string, std::string, std::less<>>;
  // Throws std::out_of_range naming a placeholder that has no value.
  static std::string fill(std::string_view text, const Values& values);
};
