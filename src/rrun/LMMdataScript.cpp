#include <filesystem>
#include <fstream>

#include "data/LMMdata.h"
#include "platform/Platform.h"
#include "rrun/ComparisonScript.h"
#include "rrun/ScriptValues.h"

namespace {

const LMMdata::Suffix kAllKinds[] = {LMMdata::Input,     LMMdata::Output,  LMMdata::Result,
                                     LMMdata::Warning,   LMMdata::Summary, LMMdata::Linearity,
                                     LMMdata::Normality, LMMdata::Error,   LMMdata::Comparison};

bool pathExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(Platform::filePath(path), error));
}

bool isPerModel(LMMdata::Suffix kind) {
  return kind == LMMdata::Summary || kind == LMMdata::Linearity || kind == LMMdata::Normality;
}

// True when any output file of this comparison number lies beside the data
// file (left by an earlier session, say).
bool anyOutputOf(unsigned number) {
  for (LMMdata::Suffix kind : kAllKinds) {
    for (int n : isPerModel(kind) ? std::vector<int>{1, 2} : std::vector<int>{-1})
      if (pathExists(LMMdata::printPath(kind, n, number))) return true;
  }
  return false;
}

// The next comparison number after the current one whose files would
// overwrite nothing.
unsigned nextFreeComparison() {
  unsigned number = LMMdata::m_IComparison + 1;
  while (anyOutputOf(number)) ++number;
  return number;
}

}  // namespace

void LMMdata::write(std::vector<std::string> formulas) {
  m_IComparison = nextFreeComparison();
  const std::string script = ComparisonScript::compose(ScriptValues::fromStore(formulas));
  m_LastInputWritten = false;
  std::ofstream file(Platform::filePath(printPath(Input, -1)), std::ios::out | std::ios::trunc);
  if (!file) return;
  file << script;
  file.close();
  m_LastInputWritten = true;
  writeChoices();
}
