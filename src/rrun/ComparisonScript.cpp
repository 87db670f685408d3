/*
 * Turns a ScriptValues into the text of one R script by filling the named places of
 * RSources::script; nothing is run or written to disk here. compose builds one ScriptNames from
 * the columns, and the helpers look names up in it, so that formulas, conversion lines and column
 * lists agree on what a column is called. Other helpers turn C++ values into R literals, with
 * NULL, NA or character(0) for an absent one. functions joins the R sources that the script
 * carries inside itself, and sourceLine gives the R command that runs a script from its path.
 */
#include "rrun/ComparisonScript.h"

#include <map>
#include <set>

#include "data/RName.h"
#include "data/ResponseKind.h"
#include "data/TextEncoding.h"
#include "rrun/ComparisonHeadlines.h"
#include "rrun/RSources.h"
#include "rrun/RTemplate.h"

namespace {

std::string rString(const std::string& text) { return "\"" + RName::escapeString(text) + "\""; }

std::string rBool(bool value) { return value ? "TRUE" : "FALSE"; }

// Two values a and b give c("a", "b"). No values give c(), which R evaluates to NULL, not to an
// empty character vector.
std::string rStrings(const std::vector<std::string>& values) {
  std::string vector = "c(";
  for (std::size_t i = 0; i < values.size(); ++i) vector += (i ? ", " : "") + rString(values[i]);
  return vector + ")";
}

// pdf() reads its file name as a format for page numbers: "%" must be doubled
// to stand for itself.
std::string rPdfFileName(const std::string& path) {
  // A file named 50%.pdf becomes '50%%.pdf'. The doubling is for names that pdf() reads; in any
  // other string the second "%" would become part of the name.
  std::string format;
  for (char c : path) format += c == '%' ? std::string("%%") : std::string(1, c);
  return "'" + RName::escapeString(format) + "'";
}

// lme4 cannot take a column whose name R refuses in source text (one with
// a bidirectional formatting character): the script names it without those
// characters, made unique among the columns, right after reading the file.
class ScriptNames {
 public:
  explicit ScriptNames(const std::vector<std::string>& columns) {
    std::set<std::string> taken(columns.begin(), columns.end());
    for (const std::string& column : columns) {
      if (!RName::hasRefusedCharacter(column) || m_StandIns.count(column)) continue;
      std::string standIn = RName::withoutRefusedCharacters(column);
      // A name made up only of refused characters leaves nothing to call the column by.
      if (standIn.empty()) standIn = "column";
      for (int n = 2; taken.count(standIn); ++n)
        standIn = RName::withoutRefusedCharacters(column) + "_" + std::to_string(n);
      // Reserved at once, since two different refused names can strip to the same text.
      taken.insert(standIn);
      m_StandIns.emplace(column, standIn);
    }
  }

  // The name the script gives the column.
  std::string name(const std::string& column) const {
    const auto standIn = m_StandIns.find(column);
    return standIn == m_StandIns.end() ? column : standIn->second;
  }

  std::string names(const std::vector<std::string>& columns) const {
    std::vector<std::string> renamed;
    for (const std::string& column : columns) renamed.push_back(name(column));
    return rStrings(renamed);
  }

  std::string inFormula(const std::string& column) const { return RName::nameCode(name(column)); }

  std::string inData(const std::string& column) const { return "dataObj$" + inFormula(column); }

  // c("script's name" = "column's name", ...)
  std::string standInsVector() const {
    // An empty c() would be NULL in R; character(0) keeps the value a character vector when no
    // column was renamed.
    if (m_StandIns.empty()) return "character(0)";
    std::string vector;
    for (const auto& [column, standIn] : m_StandIns)
      vector += (vector.empty() ? "c(" : ", ") + rString(standIn) + " = " + rString(column);
    return vector + ")";
  }

 private:
  std::map<std::string, std::string> m_StandIns;
};

// Each line overwrites a column of dataObj with its numeric form. The target is written as R code,
// but asNumbers gets the same name as a string. The last line break is cut off, and no columns
// give an empty text.
std::string numberLines(const ScriptValues& parts, const ScriptNames& code) {
  std::string lines;
  for (const std::string& column : parts.numberColumns)
    lines += code.inData(column) + " <- asNumbers(" + rString(code.name(column)) + ")\n";
  return lines.empty() ? lines : lines.substr(0, lines.size() - 1);
}

// type.convert runs before as.factor so that levels that look like numbers are sorted as numbers:
// texts "10" and "2" give the levels 2, 10, where sorting them as text would put 10 first. With
// R's default contrasts the first level is the reference, so the order decides what the
// coefficients compare.
std::string factorLines(const ScriptValues& parts, const ScriptNames& code) {
  std::string lines;
  for (const std::string& column : parts.fixedFactorColumns)
    lines += code.inData(column) + " <- as.factor(type.convert(" + code.inData(column) + ", as.is = TRUE))\n";
  return lines.empty() ? lines : lines.substr(0, lines.size() - 1);
}

// The models' columns in formulas, by the script's names.
ModelPair::ColumnCode termCode(const ScriptValues& parts, const ScriptNames& code) {
  return [&parts, &code](unsigned column) {
    const std::size_t columns = parts.termColumns.size();
    return column < columns ? code.inFormula(parts.termColumns[column])
                            : parts.otherTermCodes.at(column - columns);
  };
}

std::string formulaOf(const ScriptValues& parts, std::size_t model, const ScriptNames& code) {
  return ModelPair::rightHandSide(parts.terms.models.at(model), termCode(parts, code));
}

// A model's name and files as its block takes them (model.R's modelBlock).
std::string modelFiles(const ScriptValues::Model& model) {
  // The two plot files go through rPdfFileName because pdf() opens them, while the summary and the
  // images are plain strings. The images are in the order linearity, normality.
  return "list(name = " + rString(model.name) + ", label = " + rString(model.label) +
         ", summary = " + rString(model.summaryFile) + ", linearity = " + rPdfFileName(model.linearityFile) +
         ", normality = " + rPdfFileName(model.normalityFile) + ", images = c(" +
         rString(model.linearityImage) + ", " + rString(model.normalityImage) + "))";
}

// The left-hand side of the formulas: the response, or for successes out of
// trials the successes and the failures.
std::string responseCode(const ScriptValues& parts, const ScriptNames& code) {
  // The trials column is looked up only for a kind that takes trials; other kinds pass an empty
  // text instead of code made from an empty name.
  const bool trials = ResponseKind::takesTrials(parts.responseKind);
  return ResponseKind::responseSide(parts.responseKind, code.inFormula(parts.response),
                                    trials ? code.inFormula(parts.trials) : std::string());
}

// The family glmer fits the kind with, as R code; NULL for lmer and glmer.nb.
std::string familyCode(const ScriptValues& parts) {
  const std::string family = ResponseKind::family(parts.responseKind, parts.link);
  return family.empty() ? "NULL" : family;
}

// Lets the script tell "not given" from a text with is.null; "" would count as a value.
std::string textOrNull(const std::string& text) { return text.empty() ? "NULL" : rString(text); }

// ", cluster = list(...)" when the bootstrap's shares are refitted on a cluster.
std::string clusterCode(const ScriptValues::SmallSample& test) {
  // Begins with a comma because it is appended to the entries of smallSampleCode's list; zero
  // shares add nothing, so the list then has no cluster entry.
  if (test.clusterShares == 0) return {};
  return ", cluster = list(shares = " + std::to_string(test.clusterShares) +
         "L, folder = " + rString(test.clusterFolder) + ", first = " + rString(test.clusterFirstFile) + ")";
}

bool onCluster(const ScriptValues& parts) {
  return parts.smallSample && parts.smallSample->clusterShares > 0;
}

// The small-sample test as the script's list, NULL when the option is off.
std::string smallSampleCode(const ScriptValues& parts, const ScriptNames& code) {
  const std::optional<ScriptValues::SmallSample>& test = parts.smallSample;
  if (!test) return "NULL";
  const std::string added = test->added ? ModelPair::effectCode(*test->added, termCode(parts, code)) : "";
  // The L suffix makes these numbers R integers, which end at 2147483647; R reads a larger literal
  // as a double and warns. The headings are passed in so that the paragraphs the script writes
  // begin as ComparisonHeadlines::read expects.
  return "list(test = " + rString(test->test) + ", name = " + rString(test->name) +
         ", reason = " + rString(test->reason) + ", larger = " + std::to_string(test->larger) +
         "L, term = " + rString(added) + ", simulations = " + std::to_string(test->simulations) +
         "L, workers = " + std::to_string(test->workers) + "L, seed = " + std::to_string(test->seed) +
         "L, headings = c(test = " + rString(ComparisonHeadlines::kTestHeading) +
         ", fit = " + rString(ComparisonHeadlines::kFitHeading) +
         "), progressFile = " + textOrNull(test->progressFile) +
         ", firstFile = " + textOrNull(test->firstFile) + clusterCode(*test) + ")";
}

}  // namespace

std::string ComparisonScript::functions() {
  const std::string_view files[] = {
      RSources::sessionstate, RSources::reading,      RSources::response,    RSources::checks,
      RSources::fitting,      RSources::convergence,  RSources::sidebyside,  RSources::fitcache,
      RSources::comparison,   RSources::dispersion,   RSources::plots,       RSources::plotpoints,
      RSources::model,        RSources::scaling,      RSources::packages,    RSources::smallsample,
      RSources::bootstrap,    RSources::clusterfirst, RSources::fitmeasures, RSources::report,
      RSources::reportparts,  RSources::effects};
  std::string text;
  // The line break between two sources keeps the last line of one from running into the first line
  // of the next, even when a source does not end with one.
  for (std::string_view file : files) text += (text.empty() ? "" : "\n") + std::string(file);
  return text;
}

namespace {

// The script's functions, and on a cluster those of its jobs.
std::string functionsText(bool cluster) {
  // The jobs' functions come last and are left out of a desktop script, which has no use for them.
  return ComparisonScript::functions() + (cluster ? "\n" + std::string(RSources::cluster) : std::string());
}

}  // namespace

// Expects two models, A at index 0 and B at 1, both in parts.models and in parts.terms.models;
// with fewer, at() throws and no script is made.
std::string ComparisonScript::compose(const ScriptValues& parts) {
  const ScriptNames code(parts.columns);
  const ScriptValues::Notes& notes = parts.notes;
  // "titles" carries the file's own column names, while the other column lists carry the script's
  // names, and "columnStandIns" links the two. A semicolon as separator also switches on the
  // decimal comma. A missing boundaryDf becomes NA, so that it stays distinct from 0 degrees of
  // freedom.
  return RTemplate::fill(
      RSources::script, {{"transcriptSuffix", parts.transcriptSuffix},
                         {"helpPageAddress", parts.helpPageAddress},
                         {"miniReviewAddress", parts.miniReviewAddress},
                         {"functions", functionsText(onCluster(parts))},
                         {"errorFile", rString(parts.errorFile)},
                         {"workOffline", rBool(parts.workOffline)},
                         {"createUserLibrary", rBool(parts.createUserLibrary)},
                         {"cranAddress", rString(parts.cranAddress)},
                         {"smallSample", smallSampleCode(parts, code)},
                         {"dataPathIsUtf8", rBool(TextEncoding::isValidUtf8(parts.dataFile))},
                         {"dataFile", rString(parts.dataFile)},
                         {"separator", rString(parts.separator)},
                         {"titles", rStrings(parts.columns)},
                         {"headerLines", std::to_string(parts.headerLines)},
                         {"rowNames", rBool(parts.firstColumnRowNames)},
                         {"encoding", rString(parts.encoding)},
                         {"decimalComma", rBool(parts.separator == ";")},
                         {"numberLines", numberLines(parts, code)},
                         {"factorLines", factorLines(parts, code)},
                         {"columnStandIns", code.standInsVector()},
                         {"factorColumns", code.names(parts.factorColumns)},
                         {"covariates", code.names(parts.covariates)},
                         {"responseKind", rString(ResponseKind::scriptName(parts.responseKind))},
                         {"family", familyCode(parts)},
                         {"observationEffect", rBool(ResponseKind::hasObservationEffect(parts.responseKind))},
                         {"fitFunction", rString(ResponseKind::function(parts.responseKind))},
                         {"observationTerm", rString(ResponseKind::kObservationEffect)},
                         {"responseColumn", rString(code.name(parts.response))},
                         {"trialsColumn", parts.trials.empty() ? "NULL" : rString(code.name(parts.trials))},
                         {"event", textOrNull(parts.event)},
                         {"eventHeading", rString(ComparisonHeadlines::kEventHeading)},
                         {"responseCode", responseCode(parts, code)},
                         {"formulaA", formulaOf(parts, 0, code)},
                         {"formulaB", formulaOf(parts, 1, code)},
                         {"warningHeader", rString(parts.warningHeader)},
                         {"modelA", modelFiles(parts.models.at(0))},
                         {"modelB", modelFiles(parts.models.at(1))},
                         {"nestingNote", rString(notes.nesting)},
                         {"boundaryDf", notes.boundaryDf ? std::to_string(*notes.boundaryDf) : "NA"},
                         {"boundaryText", rString(notes.boundaryText)},
                         {"noCorrectionNote", textOrNull(notes.noCorrection)},
                         {"comparisonFile", rString(parts.comparisonFile)},
                         {"resultFile", rString(parts.resultFile)},
                         {"warningFile", rString(parts.warningFile)},
                         {"nested", rBool(notes.nested)},
                         {"reportFile", rString(parts.reportFile)},
                         {"reportPage", rString(parts.reportPage)},
                         {"effectImage", rStrings(parts.effectImages)},
                         {"imageResolution", std::to_string(parts.imageResolution)},
                         {"comparisonNumber", std::to_string(parts.comparisonNumber) + "L"},
                         {"scriptName", rString(parts.scriptName)}});
}

// local = FALSE evaluates the script in R's global environment, so its objects remain there
// afterwards. echo and print.eval show the commands and their values as they run. The path is
// escaped like other strings, and the line has no line break at its end.
std::string ComparisonScript::sourceLine(const std::string& scriptPath) {
  return "source(" + rString(scriptPath) + ",local = FALSE,echo = TRUE,print.eval = TRUE,verbose = FALSE)";
}
