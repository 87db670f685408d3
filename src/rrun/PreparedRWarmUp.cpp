/*
 * Builds the R code of one small comparison, its made-up data included, as a single string. The
 * line that writes the data comes first, then the script composed from values filled in by hand
 * rather than from the user's choices. The data line, the file names and the column numbers in the
 * model terms have to agree: a column renamed or moved in one place must change in the others too.
 */
#include "rrun/PreparedRWarmUp.h"

#include "PelvoxConfig.h"
#include "data/LMMdata.h"
#include "rrun/ComparisonScript.h"
#include "rrun/ScriptValues.h"

namespace {

// Its files, named relative to the folder R works in meanwhile.
const char* const kData = "warm-up.csv";

// 8 participants x 6 trials, of no random numbers, so that the seed is not
// touched: the line R runs first.
const char* const kMakeData =
    "local({folder <- tempfile('pelvox-warm-up'); dir.create(folder); setwd(folder); "
    "p <- rep(1:8, each = 6); t <- rep(1:6, 8); cov <- t + p / 10; "
    "utils::write.csv(data.frame(y = 3 + 0.3 * p + 0.5 * cov + sin(p * t) + (t %% 2) * 0.4, "
    "participant = paste0('p', p), cond = ifelse(t %% 2 == 1, 'trt', 'ctl'), cov = cov), "
    "'warm-up.csv', row.names = FALSE)})\n";

// n counts from 1: model(1) is Model A and its summary goes to warm-up.csv.1.summary.txt. The
// names hold no folder, so they resolve against the one the data line made with setwd.
ScriptValues::Model model(int n) {
  ScriptValues::Model m;
  m.name = LMMdata::m_ModelBase + LMMdata::m_Model_Underscore + std::to_string(n);
  m.label = n == 1 ? "Model A" : "Model B";
  const std::string file = std::string(kData) + "." + std::to_string(n);
  m.summaryFile = file + ".summary.txt";
  m.linearityFile = file + ".linearity.pdf";
  m.normalityFile = file + ".normality.pdf";
  return m;
}

// cond + cov + (cov|participant) against cond + cov + (1|participant), by
// the columns y, participant, cond and cov.
ModelPair models() {
  // The numbers are positions in the column list of values(), counted from 0: 1 is participant, 2
  // is cond, 3 is cov. Both models share the fixed terms, so they differ in the random part alone.
  const ModelPair::Model fixed{{ModelTerm(2u), ModelTerm(3u)}, {}};
  ModelPair pair{{fixed, fixed}};
  pair.models[0].random = {{1u, ModelPair::Random::CorrelatedSlopes, {ModelTerm(3u)}}};
  pair.models[1].random = {{1u, ModelPair::Random::Intercept, {}}};
  return pair;
}

ScriptValues values() {
  ScriptValues parts;
  parts.transcriptSuffix = LMMdata::m_OutputSuffix;
  parts.helpPageAddress = PelvoxConfig::helpPageAddress;
  parts.miniReviewAddress = PelvoxConfig::miniReviewAddress;
  parts.cranAddress = PelvoxConfig::cranAddress;
  parts.workOffline = true;  // never installs anything
  parts.dataFile = kData;
  parts.separator = ",";
  parts.encoding = LMMdata::kUtf8;
  parts.columns = {"y", "participant", "cond", "cov"};
  parts.response = "y";
  parts.numberColumns = {"y", "cov"};
  parts.covariates = {"cov"};
  parts.factorColumns = {"participant", "cond"};
  parts.fixedFactorColumns = {"cond"};
  parts.models = {model(1), model(2)};
  parts.terms = models();
  parts.termColumns = parts.columns;
  // Written out here, not worked out from the terms, so it has to change along with models().
  parts.notes.nesting = "Model B is nested in model A, so the likelihood-ratio test applies.";
  const std::string base = std::string(kData) + ".";
  parts.errorFile = base + "Error.txt";
  parts.resultFile = base + "Result.txt";
  parts.warningFile = base + "Warnings.txt";
  parts.comparisonFile = base + "Comparison.txt";
  parts.warningHeader = LMMdata::m_WarningModelStr + ";warning";
  return parts;
}

}  // namespace

std::string PreparedRWarmUp::code() { return kMakeData + ComparisonScript::compose(values()); }
