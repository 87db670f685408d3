#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "PelvoxConfig.h"
#include "data/LMMdata.h"
#include "data/TextEncoding.h"
#include "data/Txt.h"
#include "model/ModelFormula.h"
#include "model/ModelNesting.h"
#include "rrun/RName.h"

namespace {

const LMMdata::Suffix kAllKinds[] = {LMMdata::Input,     LMMdata::Output,  LMMdata::Result,
                                     LMMdata::Warning,   LMMdata::Summary, LMMdata::Linearity,
                                     LMMdata::Normality, LMMdata::Error,   LMMdata::Comparison};

bool pathExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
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

std::string boolText(bool value) { return value ? "TRUE" : "FALSE"; }

// R string literals that read back as `text`.
std::string rString(const std::string& text) {
  return Txt::sdQuote + RName::escapeString(text) + Txt::sdQuote;
}
// pdf() reads its file name as a format for page numbers: "%" must be doubled
// to stand for itself.
std::string rPdfFileName(const std::string& path) {
  std::string format;
  for (char c : path) format += c == '%' ? std::string("%%") : std::string(1, c);
  return "'" + RName::escapeString(format) + "'";
}

std::string modelName(int n) {
  return LMMdata::m_ModelBase + LMMdata::m_Model_Underscore + std::to_string(n);
}

bool isFactor(unsigned i) {
  return i != LMMdata::m_iDependent && !(i < LMMdata::m_iRandom.size() && LMMdata::m_iRandom[i]) &&
         !(i < LMMdata::m_iContinuous.size() && LMMdata::m_iContinuous[i]);
}

// The writers below keep one line of source per line of the script.
// clang-format off

void writeHeading(std::ostream& s) {
  const std::string& e = Txt::endl;
  s << "#This is an R script" << e
    << "#This script was generated automatically by Pelvox, 2026" << e
    << "#Author: The Pelvox developers" << e
    << "#Laboratory: Pelvox project" << e
    << "#Department: Pelvox project" << e
    << "#University: Pelvox project" << e
    << "#Please cite the authors of R (R Core Team), " << e
    << "#and the package lme4 (Bates, Maechler, Bolker and Walker, 2015)" << e
    << "#For R citation details, see the " << LMMdata::m_OutputSuffix << " file" << e
    << "#This version (1.0.6) of Pelvox is currently in beta release" << e
    << "#For the latest information and how to cite the current version," << e
    << "#Please see " << PelvoxConfig::helpPageAddress << e
    << "#A minireview is also available at " << PelvoxConfig::miniReviewAddress << e
    << e;
}

const char* const kNoLme4 =
    "R could not load the package lme4. Install it in R with install.packages(\"lme4\"), or untick "
    "File->Work Offline so that the script installs it.";

// Whenever the script stops, its reason goes to the Error file of this
// comparison, so that the user learns why; a run by hand keeps its console.
void writeErrorFile(std::ostream& s) {
  const std::string& e = Txt::endl;
  const std::string& t = Txt::tab;
  s << "#Should the script stop, keep the reason beside the other results" << e
    << "errorFile <- " << rString(LMMdata::printPath(LMMdata::Error, -1)) << e
    << "options(error = function()" << e
    << Txt::openCurlyBrackets << e
    << t << "writeLines(sub(\"^Error: \", \"\", sub(\"\\n+$\", \"\", geterrmessage())), errorFile)" << e
    << t << "if (!interactive()) quit(save = \"no\", status = 1, runLast = FALSE)" << e
    << "})" << e
    << e;
}

void writePackages(std::ostream& s) {
  const std::string& e = Txt::endl;
  const std::string& t = Txt::tab;
  s << "#First ensure that required packages are available" << e
    << "Sys.setenv(\"LANGUAGE\"=\"En\") #for English" << e
    << "NeededPackages <- \"lme4\"" << e
    << "WorkOffline <- " << boolText(LMMdata::m_WorkOffline) << e
    << "CreateUserDirectory<-" << boolText(LMMdata::m_CreateUserLibrary) << e
    << "if (CreateUserDirectory)" << e
    << Txt::openCurlyBrackets << e
    << t << "showWarnings = FALSE" << e
    << t << "dir.create(Sys.getenv(\"R_LIBS_USER\"), recursive = TRUE)" << e
    << t << "showWarnings = TRUE" << e
    << Txt::closeCurlyBrackets << e
    << "NotInstalled = setdiff(NeededPackages, rownames(installed.packages()))" << e
    << "if (!identical(NotInstalled, character(0)) && !WorkOffline)" << e
    << Txt::openCurlyBrackets << e
    << t << "install.packages(setdiff(NeededPackages, rownames(installed.packages())),repos="
         << rString(PelvoxConfig::cranAddress) << ")" << e
    << Txt::closeCurlyBrackets << e
    << "for (i in 1:length(NeededPackages))" << e
    << Txt::openCurlyBrackets << e
    << t << "require(NeededPackages[i],character.only = TRUE)" << e
    << Txt::closeCurlyBrackets << e
    << "if (!requireNamespace(\"lme4\", quietly = TRUE)) stop(" << rString(kNoLme4) << ", call. = FALSE)" << e
    << e
    << "#Display details of how to cite R and the required package" << e
    << "if (!WorkOffline)" << e
    << Txt::openCurlyBrackets << e
    << t << "citation()" << e
    << t << "citation(\"lme4\")" << e
    << Txt::closeCurlyBrackets << e
    << e;
}

// R is never left to parse the titles: the header line is skipped and the
// columns get, in order, the names the windows show and the formulas use.
// Every row must then have one field per title, or the columns would not be
// the ones the user classified (a title holding the other separator, or rows
// wider than the header, say). Rows that all end with a separator have one
// empty field more.
// R ends a line at a lone carriage return too, so a title holding one makes
// the first line more than one line for R.
unsigned headerLinesForR() {
  unsigned lines = 1;
  for (const std::string& title : LMMdata::m_ColumnTitleVec)
    lines += static_cast<unsigned>(std::count(title.begin(), title.end(), '\r'));
  return lines;
}

void writeDataCheck(std::ostream& s) {
  const std::string& e = Txt::endl;
  const std::string& t = Txt::tab;
  s << "fieldCounts <- count.fields(dataFile, sep = dataSeparator, quote = '\"', skip = headerLines, comment.char = \"\")" << e
    << "if (length(fieldCounts) == 0) stop(\"The data file has no rows below its first line\", call. = FALSE)" << e
    << "fieldsError <- function(fields, row)" << e
    << t << "stop(sprintf(paste(\"Pelvox read %d column titles in the first line of the data file,\"," << e
    << t << t << "\"but R finds %d fields in row %d below it (fields separated by %s).\"," << e
    << t << t << "\"A title may contain the other separator (a comma or a semicolon),\"," << e
    << t << t << "\"or some rows have more or fewer fields than the first line.\")," << e
    << t << t << "length(dataTitles), fields, row," << e
    << t << t << "if (dataSeparator == \"\\t\") \"tabs\" else sprintf(\"'%s'\", dataSeparator)), call. = FALSE)" << e
    << "fieldCount <- length(dataTitles)" << e
    << "if (all(fieldCounts == fieldCount + 1)) fieldCount <- fieldCount + 1" << e
    << "if (any(fieldCounts != fieldCount))" << e
    << t << "fieldsError(fieldCounts[fieldCounts != fieldCount][1], which(fieldCounts != fieldCount)[1])" << e;
}

void writeDataRead(std::ostream& s) {
  const std::string& e = Txt::endl;
  s << "dataObj <- read.table(dataFile, sep = dataSeparator, quote = '\"', header = FALSE, skip = headerLines," << e
    << Txt::tab << "colClasses = \"character\", col.names = paste0(\"V\", seq_len(fieldCount))," << e
    << Txt::tab << "comment.char = \"\", na.strings = c(\"NA\", \"\"), encoding = " << rString(LMMdata::m_FileEncoding) << ")" << e
    << "lastField <- dataObj[[fieldCount]]" << e
    << "if (fieldCount > length(dataTitles) && any(!is.na(lastField) & lastField != \"\"))" << e
    << Txt::tab << "fieldsError(fieldCount, which(!is.na(lastField) & lastField != \"\")[1])" << e
    << "dataObj <- dataObj[seq_along(dataTitles)]" << e
    << "names(dataObj) <- dataTitles" << e;
}

// The response and the covariates must be numbers; in a ";" file a comma is
// the decimal mark. A value that is no number stops the script with its
// column, row and text rather than turning the column into a factor.
void writeNumberFunction(std::ostream& s) {
  const std::string& e = Txt::endl;
  const std::string& t = Txt::tab;
  s << "decimalComma <- " << boolText(LMMdata::m_Separator == ";") << e
    << "asNumbers <- function(column)" << e
    << Txt::openCurlyBrackets << e
    << t << "text <- trimws(dataObj[[column]])" << e
    << t << "text[text == \"\"] <- NA" << e
    << t << "numbers <- suppressWarnings(as.numeric(if (decimalComma) sub(\",\", \".\", text, fixed = TRUE) else text))"
         << e
    << t << "notNumber <- which(is.na(numbers) & !is.na(text))" << e
    << t << "if (length(notNumber) > 0)" << e
    << t << t << "stop(sprintf(\"Column '%s' must hold numbers, but row %d below the titles holds \\\"%s\\\"\"," << e
    << t << t << t << "column, notNumber[1], text[notNumber[1]]), call. = FALSE)" << e
    << t << "numbers" << e
    << Txt::closeCurlyBrackets << e;
}

bool isNumeric(unsigned i) {
  return i == LMMdata::m_iDependent || (i < LMMdata::m_iContinuous.size() && LMMdata::m_iContinuous[i]);
}

std::string stringVector(const std::vector<std::string>& values) {
  std::string vector = "c(";
  for (std::size_t i = 0; i < values.size(); ++i) vector += (i ? ", " : "") + rString(values[i]);
  return vector + ")";
}

// The row-name column (LMMdata::m_FirstColumnRowNames) is read under a name
// that no column has; no other line of the script uses it.
std::string rowNamesName(const std::vector<std::string>& names) {
  std::string name = "row.names";
  for (int n = 1; std::find(names.begin(), names.end(), name) != names.end(); ++n)
    name = "row.names." + std::to_string(n);
  return name;
}

std::vector<std::string> columnNames() {
  std::vector<std::string> names;
  for (const std::string& title : LMMdata::m_ColumnTitleVec) names.push_back(RName::columnName(title));
  if (LMMdata::m_FirstColumnRowNames) names.insert(names.begin(), rowNamesName(names));
  return names;
}

// R reads, sinks and writes through a path of any bytes, but pdf() cannot
// take one that is not text of the session's UTF-8 encoding.
const char* const kPathNotUtf8 =
    "The folder or name of the data file is not UTF-8 text, so R cannot name the plot files after it. "
    "Please rename the file or its folder and choose it again.";

void writeData(std::ostream& s) {
  const std::string& e = Txt::endl;
  s << "#Next, read in the data" << e;
  if (!TextEncoding::isValidUtf8(LMMdata::m_VirgulePath)) s << "stop(" << rString(kPathNotUtf8) << ", call. = FALSE)" << e;
  s
    << "dataFile <- " << rString(LMMdata::m_VirgulePath) << e
    << "dataSeparator <- " << rString(LMMdata::m_Separator) << e
    << "dataTitles <- " << stringVector(columnNames()) << e
    << "headerLines <- " << headerLinesForR() << e;
  writeDataCheck(s);
  writeDataRead(s);
  writeNumberFunction(s);
  for (unsigned i = 0; i < LMMdata::m_NVariables && i < LMMdata::m_ColumnTitleVec.size(); ++i) {
    if (!isNumeric(i)) continue;
    const std::string& title = LMMdata::m_ColumnTitleVec[i];
    s << "dataObj$" << RName::code(title) << " <- asNumbers(" << rString(RName::columnName(title)) << ")" << e;
  }
  s << e
    << "#Set \"fixed\" explanatory variables as categorical, unless defined otherwise by user" << e;
  for (unsigned i = 0; i < LMMdata::m_NVariables && i < LMMdata::m_ColumnTitleVec.size(); ++i) {
    if (!isFactor(i)) continue;
    const std::string column = "dataObj$" + RName::code(LMMdata::m_ColumnTitleVec[i]);
    s << column << " <- as.factor(type.convert(" << column << ", as.is = TRUE))" << e;
  }
  s << e;
}

// The columns lmer turns into factors: the random factors and the discrete
// fixed factors.
std::vector<std::string> factorNames() {
  std::vector<std::string> names;
  for (unsigned i = 0; i < LMMdata::m_NVariables && i < LMMdata::m_ColumnTitleVec.size(); ++i)
    if (!isNumeric(i)) names.push_back(RName::columnName(LMMdata::m_ColumnTitleVec[i]));
  return names;
}

// Before a model is fitted: rows must remain once missing values are left
// out, and every factor it uses must have two levels among them.
void writeModelCheck(std::ostream& s) {
  const std::string& e = Txt::endl;
  const std::string& t = Txt::tab;
  s << "#Check that each model can be fitted to these data" << e
    << "factorColumns <- " << stringVector(factorNames()) << e
    << "checkModel <- function(model, label)" << e
    << Txt::openCurlyBrackets << e
    << t << "columns <- all.vars(model)" << e
    << t << "used <- complete.cases(dataObj[columns])" << e
    << t << "if (!any(used))" << e
    << t << t << "stop(sprintf(\"%s cannot be fitted: no rows remain once rows with missing values in %s are left out\"," << e
    << t << t << t << "label, paste(sprintf(\"'%s'\", columns), collapse = \", \")), call. = FALSE)" << e
    << t << "for (column in intersect(columns, factorColumns))" << e
    << t << Txt::openCurlyBrackets << e
    << t << t << "levelsUsed <- unique(as.character(dataObj[[column]][used]))" << e
    << t << t << "if (length(levelsUsed) < 2)" << e
    << t << t << t << "stop(sprintf(paste(\"%s cannot be fitted: column '%s' has only one level (\\\"%s\\\") in the rows\"," << e
    << t << t << t << t << "\"the model uses, and a factor needs at least two\"), label, column, levelsUsed[1]), call. = FALSE)" << e
    << t << Txt::closeCurlyBrackets << e
    << Txt::closeCurlyBrackets << e
    << e;
}

// Every warning of a model is kept, and lme4's note of a singular fit, which
// it gives as a message, is kept as a warning.
void writeFitFunction(std::ostream& s) {
  const std::string& e = Txt::endl;
  const std::string& t = Txt::tab;
  s << "#Create a function to try models" << e
    << "allWarns <- " << rString(LMMdata::m_WarningModelStr + ";warning") << e
    << "tryCatch.lmer <- function(model,dataObj)" << e
    << Txt::openCurlyBrackets << e
    << t << "W <- list()" << e
    << t << "w.handler <- function(w)" << e
    << t << Txt::openCurlyBrackets << e
    << t << t << " W <<- c(W, list(w))" << e
    << t << t << "invokeRestart(\"muffleWarning\")" << e
    << t << Txt::closeCurlyBrackets << e
    << t << "m.handler <- function(m)" << e
    << t << Txt::openCurlyBrackets << e
    << t << t << "if (grepl(\"singular\", conditionMessage(m), fixed = TRUE)) W <<- c(W, list(m))" << e
    << t << Txt::closeCurlyBrackets << e
    << t << "output <- list(value = withCallingHandlers(tryCatch(lmer(model,data = dataObj,REML = FALSE)," << e
    << t << t << "error = function(e) e),warning = w.handler,message = m.handler),warning = W)" << e
    << t << "for (w in W)" << e
    << t << Txt::openCurlyBrackets << e
    << t << t << "newWarn <- paste(as.character(model)[3],trimws(conditionMessage(w)),sep = \";\")" << e
    << t << "tempWarn <- rbind(allWarns,newWarn)" << e
    << t << "allWarns <<- tempWarn" << e
    << t << Txt::closeCurlyBrackets << e
    << t << e
    << t << "return(output$value)" << e
    << Txt::closeCurlyBrackets << e
    << e
    << e
    << e;
}

// When lme4 warns that a fit failed to converge, the model is fitted again
// with a second optimizer that lme4 ships; the two must agree on the
// log-likelihood and the fixed effects for the result to be trusted.
void writeConvergenceCheck(std::ostream& s) {
  const std::string& e = Txt::endl;
  const std::string& t = Txt::tab;
  s << "#Check a fit that lme4 warns about with a second optimizer" << e
    << "convergenceNotes <- character(0)" << e
    << "checkConvergence <- function(fit, label)" << e
    << Txt::openCurlyBrackets << e
    << t << "messages <- c(fit@optinfo$conv$lme4$messages, unlist(fit@optinfo$warnings))" << e
    << t << "if (!any(grepl(\"converge\", messages))) return(invisible(NULL))" << e
    << t << "refit <- suppressWarnings(suppressMessages(lmer(formula(fit), data = dataObj, REML = FALSE," << e
    << t << t << "control = lmerControl(optimizer = \"Nelder_Mead\"))))" << e
    << t << "logLiks <- c(as.numeric(logLik(fit)), as.numeric(logLik(refit)))" << e
    << t << "agrees <- abs(logLiks[1] - logLiks[2]) <= 1e-4 * abs(logLiks[1]) &&" << e
    << t << t << "isTRUE(all.equal(fixef(fit), fixef(refit), tolerance = 1e-4))" << e
    << t << "verdict <- if (agrees) \"refit with a second optimizer agrees\" else" << e
    << t << t << "\"refit with a second optimizer does not agree: treat this result with caution\"" << e
    << t << "allWarns <<- rbind(allWarns, paste(as.character(formula(fit))[3], verdict, sep = \";\"))" << e
    << t << "convergenceNotes <<- c(convergenceNotes, sprintf(paste(\"%s: lme4 warned that the fit failed to converge;\"," << e
    << t << t << "\"%s (Nelder-Mead beside lme4's default, compared on the log-likelihood and the fixed effects).\")," << e
    << t << t << "label, verdict))" << e
    << Txt::closeCurlyBrackets << e
    << e;
}

constexpr int kDotPlotRows = 10000;

std::string modelLabel(int n) { return n == 1 ? "Model A" : "Model B"; }

void writeModel(std::ostream& s, int n, const std::string& formula) {
  const std::string& e = Txt::endl;
  const std::string name = modelName(n);
  const std::string response = RName::code(LMMdata::m_ColumnTitleVec.at(LMMdata::m_iDependent));
  s << "checkModel(" << response << " ~ " << formula << ", " << rString(modelLabel(n)) << ")" << e
    << name << "<-tryCatch.lmer(" << response << " ~ " << formula << ",dataObj)" << e
    << "if (inherits(" << name << ", \"error\")) stop(paste0(" << rString(modelLabel(n) + " could not be fitted: ")
         << ", conditionMessage(" << name << ")), call. = FALSE)" << e
    << "checkConvergence(" << name << ", " << rString(modelLabel(n)) << ")" << e
    << "sink(file = " << rString(LMMdata::printPath(LMMdata::Summary, n)) << ")" << e
    << "summary(" << name << ")" << e
    << "sink(NULL)" << e
    << e
    << "pdf(file=" << rPdfFileName(LMMdata::printPath(LMMdata::Linearity, n)) << ")" << e
    << "plot(" << name << ",type=c(\"p\",\"smooth\"),pch=plotPoint) ## fitted vs residual" << e
    << "dev.off()" << e
    << "pdf(file=" << rPdfFileName(LMMdata::printPath(LMMdata::Normality, n)) << ")" << e
    << "hist(residuals(" << name << "))" << e
    << "dev.off()" << e
    << e;
}

// lme4 before 1.1-22 names the degrees of freedom of the test "Chi Df", later
// versions "Df" (where "Df" used to be the number of parameters); the column
// is chosen by name so that the result line holds df, statistic and p on both.
void writeComparison(std::ostream& s) {
  const std::string& e = Txt::endl;
  const std::string& t = Txt::tab;
  const std::string values = "lrt[NModels,dfColumn],lrt[NModels,\"Chisq\"],lrt[NModels,\"Pr(>Chisq)\"]";
  s << "#Now, create a function for model comparisons" << e
    << "Results<-function(WITHmodel,WITHOUTmodels)" << e
    << Txt::openCurlyBrackets << e
    << t << "NModels <- 2" << e
    << t << "for (i in 1:length(WITHOUTmodels))" << e
    << t << Txt::openCurlyBrackets << e
    << t << t << "lrt <- anova(WITHmodel,WITHOUTmodels[[i]])" << e
    << t << t << "dfColumn <- if (\"Chi Df\" %in% colnames(lrt)) \"Chi Df\" else \"Df\"" << e
    << t << t << "if (i == 1)" << e
    << t << t << Txt::openCurlyBrackets << e
    << t << t << t << "r <- c(" << values << ")" << e
    << t << t << Txt::closeCurlyBrackets << e
    << t << t << "else" << e
    << t << t << Txt::openCurlyBrackets << e
    << t << t << t << "r <- rbind(r,c(" << values << "))" << e
    << t << t << Txt::closeCurlyBrackets << e
    << t << Txt::closeCurlyBrackets << e
    << t << "return(r)" << e
    << Txt::closeCurlyBrackets << e
    << e
    << "#Perform model comparisons" << e
    << "comp <- Results(" << modelName(1) << ",c(" << modelName(2) << "))" << e;
}

// What the comparison means, from the two models' terms: whether one is
// nested in the other, and whether the test is one of variances on the
// boundary of their range.
struct ComparisonNotes {
  std::string nesting;
  std::string boundaryDf = "NA";  // q of the 50:50 mixture, or NA
  std::string boundaryText;       // with %s for the corrected p value
  std::string noCorrection;
};

ComparisonNotes comparisonNotes(const std::vector<std::string>& formulas) {
  ComparisonNotes notes;
  const ModelFormula a = ModelFormula::parse(formulas.at(0));
  const ModelFormula b = ModelFormula::parse(formulas.at(1));
  const bool aInB = ModelNesting::isNestedIn(a, b);
  const bool bInA = ModelNesting::isNestedIn(b, a);
  if (!aInB && !bInA) {
    notes.nesting =
        "Neither model is nested in the other. The likelihood-ratio test does not apply to models that are not "
        "nested: its chi-squared and p value are not valid here. Compare the two models by AIC and BIC in the "
        "table instead (the smaller is better).";
    return notes;
  }
  const std::string smaller = aInB ? "model A" : "model B";
  const std::string larger = aInB ? "Model B" : "Model A";
  notes.nesting = (aInB ? "Model A is nested in model B" : "Model B is nested in model A") +
                  std::string(", so the likelihood-ratio test applies.");
  const ModelNesting::Boundary boundary = aInB ? ModelNesting::boundary(a, b) : ModelNesting::boundary(b, a);
  const bool sameFixed = a.fixedTerms() == b.fixedTerms();
  if (boundary.kind == ModelNesting::Boundary::OneVariance && sameFixed) {
    const std::string covaries =
        boundary.q == 0 ? "" : " with its covariances with " + std::to_string(boundary.q) + " random effect" +
                                   (boundary.q == 1 ? "" : "s") + " of the same factor";
    notes.boundaryDf = std::to_string(boundary.q);
    std::string factor;
    for (char c : RName::columnName(boundary.factor)) factor += c == '%' ? std::string("%%") : std::string(1, c);
    notes.boundaryText = larger + " adds one random-effect variance (for " + factor +
                         ")" + covaries + " to " + smaller +
                         ". A variance tested at zero lies on the boundary of its range, where the chi-squared p "
                         "value is conservative; the corrected p value, from a 50:50 mixture of chi-squared with " +
                         std::to_string(boundary.q) + " and " + std::to_string(boundary.q + 1) +
                         " degrees of freedom, is %s.";
  } else if (boundary.kind != ModelNesting::Boundary::NoVarianceAdded) {
    notes.noCorrection = larger + " adds random-effect variances to " + smaller +
                         " in a way no standard result covers. Variances tested at zero lie on the boundary of "
                         "their range, where the chi-squared p value is conservative; no corrected p value is "
                         "given.";
  }
  return notes;
}

// The whole table as lme4 prints it, and the notes, go to the Comparison
// file; the corrected p value is computed here so that it is on record.
void writeComparisonTable(std::ostream& s, const std::vector<std::string>& formulas) {
  const std::string& e = Txt::endl;
  const std::string& t = Txt::tab;
  const ComparisonNotes notes = comparisonNotes(formulas);
  s << "#The whole likelihood-ratio table, and what to read in it" << e
    << "lrtTable <- anova(" << modelName(1) << "," << modelName(2) << ")" << e
    << "comparisonNotes <- " << rString(notes.nesting) << e
    << "boundaryDf <- " << notes.boundaryDf << e
    << "if (!is.na(boundaryDf))" << e
    << Txt::openCurlyBrackets << e
    << t << "lrtStatistic <- lrtTable[2,\"Chisq\"]" << e
    << t << "pCorrected <- 0.5 * pchisq(lrtStatistic, boundaryDf, lower.tail = FALSE) +" << e
    << t << t << "0.5 * pchisq(lrtStatistic, boundaryDf + 1, lower.tail = FALSE)" << e
    << t << "comparisonNotes <- c(comparisonNotes, sprintf(" << rString(notes.boundaryText)
         << ", format.pval(pCorrected, digits = 7, eps = .Machine$double.xmin)))" << e
    << Txt::closeCurlyBrackets << e;
  if (!notes.noCorrection.empty()) s << "comparisonNotes <- c(comparisonNotes, " << rString(notes.noCorrection) << ")" << e;
  s << "comparisonNotes <- c(comparisonNotes, convergenceNotes)" << e
    << "notesText <- unlist(lapply(comparisonNotes, function(note) c(\"\", strwrap(note, width = 100))))" << e
    << "writeLines(c(capture.output(print(lrtTable)), notesText), "
         << rString(LMMdata::printPath(LMMdata::Comparison, -1)) << ")" << e;
}

void writeSaving(std::ostream& s) {
  const std::string& e = Txt::endl;
  const std::string& t = Txt::tab;
  const std::string warningPath = rString(LMMdata::printPath(LMMdata::Warning, -1));
  s << "#Finally, save some of the results and warnings to text files" << e
    << "rt <- t(comp)" << e
    << "write(rt,file = " << rString(LMMdata::printPath(LMMdata::Result, -1)) << ",ncolumns = 3, sep = \",\")" << e
    << "(allWarns)" << e
    << "if (!is.null(nrow(allWarns)))" << e
    << Txt::openCurlyBrackets << e
    << t << "file.create(" << warningPath << ")" << e
    << t << "lapply(allWarns,write," << warningPath << ",append = TRUE,ncolumns = 1)" << e
    << Txt::closeCurlyBrackets << e;
}

// clang-format on

std::string composeScript(const std::vector<std::string>& formulas) {
  std::ostringstream s;
  writeHeading(s);
  writeErrorFile(s);
  writePackages(s);
  writeData(s);
  writeModelCheck(s);
  writeFitFunction(s);
  writeConvergenceCheck(s);
  s << "#Then specify models (as well as summary and diagnostic plots)"
    << Txt::endl
    // lattice's circles cost a second and 5 MB of PDF per 100,000 rows;
    // past 10,000 rows the points are drawn as dots.
    << "plotPoint <- if (nrow(dataObj) > " << kDotPlotRows << ") \".\" else 1" << Txt::endl;
  for (std::size_t i = 0; i < formulas.size(); ++i) writeModel(s, static_cast<int>(i) + 1, formulas[i]);
  s << Txt::endl;
  writeComparison(s);
  if (formulas.size() == 2) writeComparisonTable(s, formulas);
  writeSaving(s);
  return s.str();
}

}  // namespace

void LMMdata::write(std::vector<std::string> formulas) {
  m_IComparison = nextFreeComparison();
  const std::string script = composeScript(formulas);
  m_LastInputWritten = false;
  std::ofstream file(printPath(Input, -1), std::ios::out | std::ios::trunc);
  if (!file) return;
  file << script;
  file.close();
  m_LastInputWritten = true;
}
