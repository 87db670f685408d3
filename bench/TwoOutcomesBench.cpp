// A Compare Models press on a two-outcomes (logistic) comparison of 7,584
// rows (316 persons x 24 items, shaped like lme4's VerbAgg; model A adds
// Anger to Gender, random intercepts for person and item), against the same
// two glmer fits and their anova done by hand in an R already running with
// lme4, side by side in one run, each round in a rotating order:
// - the press: the script written and run through a prepared R (started
//   ahead and left until ready(), as while the user builds the models),
//   timed from the press to the result;
// - by hand: the data read from the file into the running R beforehand (not
//   timed), then only the two glmer fits and print(anova(a, b)) timed.
// - the press without the report (PELVOX_REPORT=never: no effects, no PNGs,
//   no report files), to weigh the report's work against the press.
// Every press's result line must equal the by-hand anova's (the same
// numbers), or the benchmark fails. Needs R with lme4 and emmeans.
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ComparePress.h"
#include "RunningR.h"
#include "TwoOutcomesData.h"
#include "data/LMMdata.h"
#include "data/ResponseKind.h"

namespace {

using ComparePress::kRFolder;
using ComparePress::readFile;

// Columns of TwoOutcomesData: Anger, Gender, item, id, r2.
const std::vector<std::string> kFormulas = {"Anger + Gender + (1|id) + (1|item)",
                                            "Gender + (1|id) + (1|item)"};
const char* const kFitA = "glmer(r2 ~ Anger + Gender + (1|id) + (1|item), d, family = binomial)";
const char* const kFitB = "glmer(r2 ~ Gender + (1|id) + (1|item), d, family = binomial)";

// The store as the windows leave it: id the participant, item a second
// random factor, Anger a covariate, r2 the response of two outcomes.
void classify(const std::string& dataPath) {
  LMMdata::read(dataPath);
  if (!LMMdata::Classified(3, 4, {false, false, true, false, false}, {true, false, false, false, false}) ||
      !LMMdata::setResponseKind(ResponseKind::TwoOutcomes, ResponseKind::Logit, std::nullopt))
    throw std::runtime_error("classification failed");
  LMMdata::m_WorkOffline = true;
  LMMdata::m_CreateUserLibrary = false;
  LMMdata::m_RDirectory = kRFolder;
}

// One press through a ready prepared R: the script written and run, timed
// from the press to the result. Its result line is left in `result`. The
// prepared R, and so the script, gets PELVOX_REPORT=never unless `report`.
double pressMs(std::string& result, bool report = true) {
  if (report)
    ::unsetenv("PELVOX_REPORT");
  else
    ::setenv("PELVOX_REPORT", "never", 1);
  const auto prepared = ComparePress::readyPreparedR();
  const long long start = Bench::nowNs();
  LMMdata::write(kFormulas);
  if (!LMMdata::m_LastInputWritten) throw std::runtime_error("the script was not written");
  LMMdata::RunR(prepared.get());
  const double ms = (Bench::nowNs() - start) / 1e6;
  if (LMMdata::GetLastErrorR() != LMMdata::RanToEnd)
    throw std::runtime_error("the comparison failed: " + LMMdata::ReadError());
  ComparePress::expectPreparedRUsed();
  result = readFile(LMMdata::printPath(LMMdata::Result, -1));
  if (report != !readFile(LMMdata::printPath(LMMdata::Report, -1)).empty())
    throw std::runtime_error(report ? "the press wrote no report" : "the press without the report wrote one");
  return ms;
}

// The two fits and their anova by hand in the running R, on the data it has
// read; the result line as the script writes it goes to `resultPath`.
double byHandMs(Bench::RunningR& r, const std::string& resultPath, std::string& result) {
  const std::string code = std::string("a <- ") + kFitA + "\nb <- " + kFitB +
                           "\nt <- anova(a, b)\nprint(t)\n"
                           "write(c(t[2, \"Df\"], t[2, \"Chisq\"], t[2, \"Pr(>Chisq)\"]), file = \"" +
                           resultPath + "\", ncolumns = 3, sep = \",\")\n";
  const long long start = Bench::nowNs();
  r.feed(code);
  const double ms = (Bench::nowNs() - start) / 1e6;
  result = readFile(resultPath);
  return ms;
}

void expectSameResult(const std::string& reference, const std::string& result, const std::string& what) {
  if (reference.empty() || result != reference)
    throw std::runtime_error(what + " gave \"" + result + "\", glmer by hand \"" + reference + "\"");
}

int run() {
  const Bench::TempFolder scratch;  // removed whatever happens, failures included
  const std::string& folder = scratch.path();
  ::setenv("HOME", folder.c_str(), 1);
  // Every press fits both models (bench/FitCacheBench measures the kept fits).
  ::setenv("PELVOX_FIT_CACHE", "never", 1);
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  const std::string dataPath = folder + "/verbs.csv", resultPath = folder + "/by-hand.Result";
  std::ofstream(dataPath) << TwoOutcomesData::dataSet();
  classify(dataPath);

  Bench::RunningR running(kRFolder);
  running.feed("d <- read.csv(\"" + dataPath + "\")\nd$r2 <- as.numeric(d$r2 == \"Y\")\n");
  std::string reference;
  byHandMs(running, resultPath, reference);  // the numbers every press must give

  const int rounds = Bench::rounds(5);
  std::vector<double> pressesMs, byHandsMs, withoutReportMs;
  std::string result;
  Bench::inRotatingOrder(rounds, {[&] {
                                    pressesMs.push_back(pressMs(result));
                                    expectSameResult(reference, result, "the press");
                                  },
                                  [&] {
                                    byHandsMs.push_back(byHandMs(running, resultPath, result));
                                    expectSameResult(reference, result, "glmer by hand again");
                                  },
                                  [&] {
                                    withoutReportMs.push_back(pressMs(result, false));
                                    expectSameResult(reference, result, "the press without the report");
                                  }});
  ::unsetenv("PELVOX_REPORT");

  const double byHand = Bench::median(byHandsMs), press = Bench::median(pressesMs);
  Bench::printRow(
      "two outcomes, 316 x 24 = 7,584 rows: press through a prepared R vs glmer by hand in an R "
      "already running with lme4 (median of " +
          std::to_string(rounds) + ")",
      byHand, press, "ms", "<= 1.5", press <= 1.5 * byHand);
  const double withoutReport = Bench::median(withoutReportMs);
  Bench::printRow(
      "two outcomes, 7,584 rows: the press with the report (effects, emmeans, PNGs, report files) vs "
      "without it (PELVOX_REPORT=never), through a prepared R (median of " +
          std::to_string(rounds) + ")",
      withoutReport, press, "ms", "<= 1.1", press <= 1.1 * withoutReport);
  return 0;
}

}  // namespace

int main() {
  return Bench::runReportingFailure("TwoOutcomesBench", [&] { return run(); });
}
