// The R side of one Compare Models press on small data (18 participants x
// 10 observations, the same data as CompareBench's small case), three ways,
// side by side in one run: the runner starting R cold; the runner handing
// the script to a prepared R (started ahead and left until ready(), as it
// would be while the user builds the models); and the same script fed to an
// R session that is already running with lme4 loaded, the floor of what
// preparing can reach. Each round takes the three in a rotating order.
// Needs R with lme4.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CompareData.h"
#include "ComparePress.h"
#include "RunningR.h"
#include "data/LMMdata.h"

namespace {

using ComparePress::kRFolder;

double runningPressMs(Bench::RunningR& r) {
  const std::string script = ComparePress::readFile(LMMdata::printPath(LMMdata::Input, -1));
  const long long start = Bench::nowNs();
  r.feed(script);
  return (Bench::nowNs() - start) / 1e6;
}

int run() {
  const Bench::TempFolder scratch;  // removed whatever happens, failures included
  const std::string& folder = scratch.path();
  ::setenv("HOME", folder.c_str(), 1);
  // Every press fits both models (bench/FitCacheBench measures the kept fits).
  ::setenv("PELVOX_FIT_CACHE", "never", 1);
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  const std::string dataPath = folder + "/data.csv";
  std::ofstream(dataPath) << CompareData::dataSet(18, 10);
  ComparePress::writeScript(dataPath);

  Bench::RunningR running(kRFolder);
  const int rounds = Bench::rounds(7);
  std::vector<double> coldMs, preparedMs, runningMs;
  Bench::inRotatingOrder(rounds, {[&] { coldMs.push_back(ComparePress::timedPressMs(nullptr)); },
                                  [&] { preparedMs.push_back(ComparePress::preparedPressMs()); },
                                  [&] { runningMs.push_back(runningPressMs(running)); }});

  const double cold = Bench::median(coldMs), prepared = Bench::median(preparedMs),
               warm = Bench::median(runningMs);
  const std::string of = " (18 x 10, median of " + std::to_string(rounds) + ")";
  Bench::printRow("press, R's run: prepared R vs cold start" + of, cold, prepared, "ms", "<= 0.333",
                  prepared <= cold / 3);
  Bench::printRow("press, R's run: prepared R vs R already running with lme4" + of, warm, prepared, "ms",
                  "<= 2", prepared <= 2 * warm);
  Bench::printRow("press, R's run: R already running with lme4 vs cold start" + of, cold, warm, "ms",
                  "report", true);
  return 0;
}

}  // namespace

int main() {
  return Bench::runReportingFailure("PreparedRBench", [&] { return run(); });
}
