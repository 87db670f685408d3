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

// The first number from `number` on whose files would overwrite nothing.
unsigned firstFreeComparison(unsigned number) {
  while (anyOutputOf(number)) ++number;
  return number;
}

// Claims the next free comparison number by creating its script file, empty,
// only when no file of that name is there: of two presses at the same moment
// (two windows, two people on a shared folder), each gets a number of its
// own, and on a clash the next free one is taken. A number whose script
// could not be created (a folder that cannot be written) is tried again by
// the next press, so that it leaves no gap. False when the script cannot be
// created; m_IComparison is then the number that was tried.
bool claimComparisonNumber() {
  unsigned number = LMMdata::m_LastInputWritten || LMMdata::m_IComparison == 0 ? LMMdata::m_IComparison + 1
                                                                               : LMMdata::m_IComparison;
  for (;;) {
    number = firstFreeComparison(number);
    LMMdata::m_IComparison = number;
    switch (Platform::createNewFile(LMMdata::printPath(LMMdata::Input, -1))) {
      case Platform::NewFile::Created:
        return true;
      case Platform::NewFile::Taken:
        ++number;
        break;
      case Platform::NewFile::Failed:
        return false;
    }
  }
}

// Claims the next number and writes the script of the values that `values`
// gives for it (they name the number's files).
template <typename Values>
void writeScript(Values values) {
  const bool claimed = claimComparisonNumber();
  LMMdata::m_LastInputWritten = false;
  if (!claimed) return;
  const std::string script = ComparisonScript::compose(values());
  std::ofstream file(Platform::filePath(LMMdata::printPath(LMMdata::Input, -1)),
                     std::ios::out | std::ios::trunc);
  if (!file) return;
  file << script;
  file.close();
  LMMdata::m_LastInputWritten = true;
  LMMdata::writeChoices();
}

}  // namespace

void LMMdata::write(const ModelPair& models) {
  writeScript([&models] { return ScriptValues::fromStore(models); });
}

void LMMdata::write(std::vector<std::string> formulas) {
  writeScript([&formulas] { return ScriptValues::fromStore(formulas); });
}
