/*
 * Builds the path of every file that belongs to a comparison: the data file's path, a dot, the
 * comparison number and a tail chosen by kind. BackslashToVirgule must run before the first path
 * is asked for, because printPath starts from m_VirgulePath. With "d/a.csv" there, comparison 3
 * has its report at "d/a.csv.3.Report.txt" and effect image 2 at "d/a.csv.3.effect_2.png".
 */
#include "data/LMMdata.h"
#include "platform/Platform.h"

namespace {

std::string modelTail(int n, const std::string& suffix) {
  return "." + LMMdata::m_ModelBase + LMMdata::m_Model_Underscore + std::to_string(n) + suffix;
}

// Only the model tails and EffectImage use n; for the other kinds callers pass -1.
std::string tailOf(LMMdata::Suffix kind, int n) {
  switch (kind) {
    case LMMdata::Input:
      return LMMdata::m_InputSuffix;
    case LMMdata::Output:
      return LMMdata::m_OutputSuffix;
    case LMMdata::Result:
      return LMMdata::m_ResultSuffix;
    case LMMdata::Warning:
      return LMMdata::m_WarningSuffix + LMMdata::m_TxtSuffix;
    case LMMdata::Error:
      return LMMdata::m_ErrorSuffix + LMMdata::m_TxtSuffix;
    case LMMdata::Comparison:
      return LMMdata::m_ComparisonSuffix + LMMdata::m_TxtSuffix;
    case LMMdata::Progress:
      return LMMdata::m_ProgressSuffix + LMMdata::m_TxtSuffix;
    case LMMdata::Summary:
      return modelTail(n, LMMdata::m_SummarySuffix);
    case LMMdata::Linearity:
      return modelTail(n, LMMdata::m_LinearitySuffix);
    case LMMdata::Normality:
      return modelTail(n, LMMdata::m_NormalitySuffix);
    case LMMdata::Report:
      return ".Report.txt";
    case LMMdata::ReportPage:
      return ".Report.html";
    case LMMdata::LinearityImage:
      return modelTail(n, ".linearity.png");
    case LMMdata::NormalityImage:
      return modelTail(n, ".normality.png");
    case LMMdata::FirstSimulations:
      return ".FirstSimulations.txt";
    case LMMdata::EffectImage:
      return ".effect_" + std::to_string(n) + ".png";
  }
  // Reached only by a value outside the cases above; the path then ends at the number.
  return {};
}

}  // namespace

std::string LMMdata::printPath(Suffix kind, int n) { return printPath(kind, n, m_IComparison); }

// Taking the number as an argument lets callers probe another comparison's files without changing
// m_IComparison.
std::string LMMdata::printPath(Suffix kind, int n, unsigned iComparison) {
  return m_VirgulePath + "." + std::to_string(iComparison) + tailOf(kind, n);
}

void LMMdata::BackslashToVirgule() { m_VirgulePath = Platform::pathForR(m_InputFilePath); }

unsigned LMMdata::getIComparison() { return m_IComparison; }
