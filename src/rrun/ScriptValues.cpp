/*
 * Gathers what the comparison script needs from the static store LMMdata and from the two models.
 * Both fromStore overloads end in fromStoreNaming, which fills one ScriptValues: the settings, the
 * columns sorted by their role, the models, the notes on what their test means, and the output
 * paths. The second overload first reads the models from formula texts. The store is read at the
 * moment of the call, so it must already hold the columns, the options and the comparison number
 * this script is for.
 */
#include "rrun/ScriptValues.h"

#include <algorithm>

#include "PelvoxConfig.h"
#include "data/LMMdata.h"
#include "data/RName.h"
#include "data/ResponseKind.h"
#include "model/ModelNesting.h"
#include "rrun/SmallSampleChoice.h"

namespace {

// A column past the end of the flags counts as not set, so the flags may be shorter than the list
// of titles.
bool isRandom(unsigned i) { return i < LMMdata::m_iRandom.size() && LMMdata::m_iRandom[i]; }
bool isCovariate(unsigned i) { return i < LMMdata::m_iContinuous.size() && LMMdata::m_iContinuous[i]; }
bool isTrials(unsigned i) { return LMMdata::m_iTrials && *LMMdata::m_iTrials == i; }
// The response is a number but for two outcomes, whose values are text.
bool isNumeric(unsigned i) {
  // The response is settled first, by its kind alone; a covariate flag on the same column makes no
  // difference.
  if (i == LMMdata::m_iDependent) return LMMdata::m_ResponseKind != ResponseKind::TwoOutcomes;
  return isCovariate(i) || isTrials(i);
}

// The smaller of the two counts, so that the loop in addColumns never asks columnName for a title
// that isn't there; at would throw.
unsigned classifiedColumns() {
  return std::min<unsigned>(LMMdata::m_NVariables, static_cast<unsigned>(LMMdata::m_ColumnTitleVec.size()));
}

std::string columnName(unsigned i) { return RName::columnName(LMMdata::m_ColumnTitleVec.at(i)); }

// R ends a line at a lone carriage return too, so a title holding one makes
// the first line more than one line for R.
unsigned headerLinesForR() {
  // One line when no title holds a carriage return, and one more for each that does: two in one
  // title make 3.
  unsigned lines = 1;
  for (const std::string& title : LMMdata::m_ColumnTitleVec)
    lines += static_cast<unsigned>(std::count(title.begin(), title.end(), '\r'));
  return lines;
}

// A first column of row names (as R's write.csv and pandas write them) has
// no title: R still reads it, by a name no other column has.
std::string rowNamesName(const std::vector<std::string>& names) {
  // Beside columns already called row.names and row.names.1 the result is row.names.2.
  std::string name = "row.names";
  for (int n = 1; std::find(names.begin(), names.end(), name) != names.end(); ++n)
    name = "row.names." + std::to_string(n);
  return name;
}

void addColumns(ScriptValues& parts) {
  for (const std::string& title : LMMdata::m_ColumnTitleVec)
    parts.columns.push_back(RName::columnName(title));
  parts.firstColumnRowNames = LMMdata::m_FirstColumnRowNames;
  // From here on positions in parts.columns are one higher than the store's column numbers. The
  // model terms count by the store's, so they are looked up in termColumns, which has no such
  // extra entry.
  if (parts.firstColumnRowNames) parts.columns.insert(parts.columns.begin(), rowNamesName(parts.columns));
  parts.response = columnName(LMMdata::m_iDependent);
  for (unsigned i = 0; i < classifiedColumns(); ++i) {
    if (isNumeric(i)) {
      parts.numberColumns.push_back(columnName(i));
      // The response and the trials column are read as numbers too, but neither is a covariate.
      if (i != LMMdata::m_iDependent && !isTrials(i)) parts.covariates.push_back(columnName(i));
      continue;
    }
    // Reached by a response of two outcomes, which is text and belongs in neither list.
    if (i == LMMdata::m_iDependent) continue;
    parts.factorColumns.push_back(columnName(i));
    // A random factor is a factor column as well, but is left out of the fixed ones.
    if (!isRandom(i)) parts.fixedFactorColumns.push_back(columnName(i));
  }
}

// For text that goes into a format string: dose% becomes dose%%, so that formatting gives back a
// single percent sign instead of taking it for a placeholder.
std::string doubledPercents(const std::string& text) {
  std::string doubled;
  for (char c : text) doubled += c == '%' ? std::string("%%") : std::string(1, c);
  return doubled;
}

// The result is a format: its one %s is left for the corrected p value, which is known only after
// the fit. That is why the column's code has its percent signs doubled. With boundary.q 0 the
// mixture is of 0 and 1 degrees of freedom and covariances go unmentioned; with 1 it is of 1 and
// 2, and the text names 1 random effect.
std::string boundaryText(const std::string& larger, const std::string& smaller,
                         const ModelNesting::Boundary& boundary, const ModelPair::ColumnCode& code) {
  const std::string covaries = boundary.q == 0 ? ""
                                               : " with its covariances with " + std::to_string(boundary.q) +
                                                     " random effect" + (boundary.q == 1 ? "" : "s") +
                                                     " of the same factor";
  return larger + " adds one random-effect variance (for " + doubledPercents(code(boundary.factor)) + ")" +
         covaries + " to " + smaller +
         ". A variance tested at zero lies on the boundary of its range, where the chi-squared p "
         "value is conservative; the corrected p value, from a 50:50 mixture of chi-squared with " +
         std::to_string(boundary.q) + " and " + std::to_string(boundary.q + 1) +
         " degrees of freedom, is %s.";
}

// What the comparison means, from the two models' terms: whether one is
// nested in the other, and whether the test is one of variances on the
// boundary of their range.
ScriptValues::Notes comparisonNotes(const ModelPair& models, const ModelPair::ColumnCode& code) {
  ScriptValues::Notes notes;
  const ModelPair::Model& a = models.models[0];
  const ModelPair::Model& b = models.models[1];
  const bool aInB = ModelNesting::isNestedIn(a, b);
  const bool bInA = ModelNesting::isNestedIn(b, a);
  // Without nesting the test has no meaning, so the boundary is not looked at and the note points
  // to AIC and BIC.
  if (!aInB && !bInA) {
    notes.nested = false;
    notes.nesting =
        "Neither model is nested in the other. The likelihood-ratio test does not apply to models that are "
        "not "
        "nested: its chi-squared and p value are not valid here. Compare the two models by AIC and BIC in "
        "the "
        "table instead (the smaller is better).";
    return notes;
  }
  // If each model is nested in the other, A is taken as the smaller one.
  const std::string smaller = aInB ? "model A" : "model B";
  const std::string larger = aInB ? "Model B" : "Model A";
  notes.nesting = (aInB ? "Model A is nested in model B" : "Model B is nested in model A") +
                  std::string(", so the likelihood-ratio test applies.");
  // The smaller model goes first in both calls, to match the names chosen above.
  const ModelNesting::Boundary boundary = aInB ? ModelNesting::boundary(a, b) : ModelNesting::boundary(b, a);
  const bool sameFixed = ModelNesting::sameFixed(a, b);
  // The mixture covers a single added variance and nothing else. If the fixed terms differ as
  // well, the case falls to the branch below, which says that no corrected p value is given.
  if (boundary.kind == ModelNesting::Boundary::OneVariance && sameFixed) {
    notes.boundaryDf = static_cast<unsigned>(boundary.q);
    // The text and boundaryDf both come from boundary.q and have to stay in step.
    notes.boundaryText = boundaryText(larger, smaller, boundary, code);
  } else if (boundary.kind != ModelNesting::Boundary::NoVarianceAdded) {
    notes.noCorrection =
        larger + " adds random-effect variances to " + smaller +
        " in a way no standard result covers. Variances tested at zero lie on the boundary of "
        "their range, where the chi-squared p value is conservative; no corrected p value is "
        "given.";
  }
  return notes;
}

// n counts from 1 and picks the label as well as the paths; files that belong to the whole
// comparison are asked for with -1 instead.
ScriptValues::Model model(int n) {
  ScriptValues::Model model;
  model.name = LMMdata::m_ModelBase + LMMdata::m_Model_Underscore + std::to_string(n);
  model.label = n == 1 ? "Model A" : "Model B";
  model.summaryFile = LMMdata::printPath(LMMdata::Summary, n);
  model.linearityFile = LMMdata::printPath(LMMdata::Linearity, n);
  model.normalityFile = LMMdata::printPath(LMMdata::Normality, n);
  model.linearityImage = LMMdata::printPath(LMMdata::LinearityImage, n);
  model.normalityImage = LMMdata::printPath(LMMdata::NormalityImage, n);
  return model;
}

void addResponseKind(ScriptValues& parts) {
  const ResponseKind::Kind kind = LMMdata::m_ResponseKind;
  parts.responseKind = kind;
  parts.link = LMMdata::m_Link;
  // A trials column left chosen in the store is ignored when the kind of response takes none.
  if (ResponseKind::takesTrials(kind) && LMMdata::m_iTrials) parts.trials = columnName(*LMMdata::m_iTrials);
  if (kind == ResponseKind::TwoOutcomes) parts.event = LMMdata::getEvent();
}

// A plot per fixed term at most: the terms of model A and model B.
std::vector<std::string> effectImages(const ModelPair& models) {
  std::size_t terms = 0;
  for (const ModelPair::Model& model : models.models) terms += model.fixed.size();
  std::vector<std::string> images;
  // With 3 fixed terms in model A and 2 in model B there are 5 paths, enough even if the models
  // share no term. Models without fixed terms still get one, so the list is never empty.
  for (std::size_t n = 1; n <= std::max<std::size_t>(terms, 1); ++n)
    images.push_back(LMMdata::printPath(LMMdata::EffectImage, static_cast<int>(n)));
  return images;
}

// For a path without a slash find_last_of gives npos, and adding 1 wraps it to 0, so the whole
// path is returned.
std::string fileName(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

void addReport(ScriptValues& parts, const ModelPair& models) {
  parts.reportFile = LMMdata::printPath(LMMdata::Report, -1);
  parts.reportPage = LMMdata::printPath(LMMdata::ReportPage, -1);
  parts.effectImages = effectImages(models);
  parts.imageResolution = LMMdata::m_ImageResolution;
  parts.comparisonNumber = LMMdata::m_IComparison;
  parts.scriptName = fileName(LMMdata::printPath(LMMdata::Input, -1));
}

// The names of the store's columns, by title order.
std::vector<std::string> storeColumnNames() {
  std::vector<std::string> names;
  for (const std::string& title : LMMdata::m_ColumnTitleVec) names.push_back(RName::columnName(title));
  return names;
}

// A column number in the models below termColumns.size() means that column; higher ones count on
// into otherTermCodes.
ScriptValues fromStoreNaming(const ModelPair& models, const std::vector<std::string>& termColumns,
                             const std::vector<std::string>& otherTermCodes) {
  ScriptValues parts;
  parts.transcriptSuffix = LMMdata::m_OutputSuffix;
  parts.helpPageAddress = PelvoxConfig::helpPageAddress;
  parts.miniReviewAddress = PelvoxConfig::miniReviewAddress;
  parts.cranAddress = PelvoxConfig::cranAddress;
  parts.workOffline = LMMdata::m_WorkOffline;
  parts.createUserLibrary = LMMdata::m_CreateUserLibrary;
  parts.dataFile = LMMdata::m_VirgulePath;
  parts.separator = LMMdata::m_Separator;
  parts.encoding = LMMdata::m_FileEncoding;
  parts.headerLines = headerLinesForR();
  addColumns(parts);
  addResponseKind(parts);
  for (int n = 1; n <= static_cast<int>(models.models.size()); ++n) parts.models.push_back(model(n));
  parts.terms = models;
  parts.termColumns = termColumns;
  parts.otherTermCodes = otherTermCodes;
  // The notes name columns as the window's formulas do.
  const auto code = [&termColumns, &otherTermCodes](unsigned column) {
    // With 4 term columns, number 1 is the second column's name written as code, and number 5 is
    // otherTermCodes[1], which is code already. A number beyond both lists throws
    // std::out_of_range.
    return column < termColumns.size() ? RName::nameCode(termColumns[column])
                                       : otherTermCodes.at(column - termColumns.size());
  };
  parts.notes = comparisonNotes(models, code);
  if (LMMdata::m_SmallSampleTest) {
    // Needs parts.responseKind, so addResponseKind has to come before it. Without the small-sample
    // option smallSample is left as it was made, and its files and workers are not set.
    parts.smallSample =
        SmallSampleChoice::forModels(models, code, parts.responseKind, LMMdata::m_BootstrapSimulations);
    parts.smallSample->progressFile = LMMdata::printPath(LMMdata::Progress, -1);
    parts.smallSample->firstFile = LMMdata::printPath(LMMdata::FirstSimulations, -1);
    parts.smallSample->workers = LMMdata::m_BootstrapWorkers;
  }
  parts.errorFile = LMMdata::printPath(LMMdata::Error, -1);
  parts.resultFile = LMMdata::printPath(LMMdata::Result, -1);
  parts.warningFile = LMMdata::printPath(LMMdata::Warning, -1);
  parts.comparisonFile = LMMdata::printPath(LMMdata::Comparison, -1);
  parts.warningHeader = LMMdata::m_WarningModelStr + ";warning";
  addReport(parts, models);
  return parts;
}

}  // namespace

// For models whose terms are numbered by the store's columns. There are no other codes here, so a
// higher number has no name to be looked up.
ScriptValues ScriptValues::fromStore(const ModelPair& models) {
  return fromStoreNaming(models, storeColumnNames(), {});
}

ScriptValues ScriptValues::fromStore(const std::vector<std::string>& formulas) {
  const std::vector<std::string> names = storeColumnNames();
  std::vector<std::string> others;
  // others goes in empty and is passed on afterwards together with names, because the numbers in
  // the models read here count through both lists.
  const ModelPair models = ModelPair::read(formulas, names, others);
  return fromStoreNaming(models, names, others);
}
