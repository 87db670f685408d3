// A Compare Models press through the R kept for the session against
// source() of the very same script in an R already running with lme4 loaded,
// at 180 rows (18 participants x 10), 10,000 (100 x 100) and, when
// PELVOX_BENCH_MILLION is set, 1,000,000 rows (1,000 x 1,000; a few minutes).
// Per size, side by side in one run, in a rotating order: the session's
// first press (an R prepared and left until ready), a later press (the same
// kept R, which ran the comparison before), and source() in the running R.
// Each press is R's run through the runner, up to the moment the runner
// returns the Results box's text; the prepared R's initial heap is set from
// the data file's size as the window sets it. Then, at 100,000 rows (500 x
// 200), the first and a later press with that heap against R's own start.
// Needs R with lme4.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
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

struct Size {
  int participants, trials;
  int rounds;
};

double sourceMs(Bench::RunningR& r, const std::string& script) {
  const long long start = Bench::nowNs();
  r.feed("invisible(source('" + script + "'))");
  return (Bench::nowNs() - start) / 1e6;
}

// Writes the data and the press's script; the data file's size.
std::uintmax_t writeComparison(const std::string& folder, const Size& size) {
  const std::string dataPath = folder + "/data-" + std::to_string(size.participants * size.trials) + ".csv";
  std::ofstream(dataPath) << CompareData::dataSet(size.participants, size.trials);
  ComparePress::writeScript(dataPath);
  return std::filesystem::file_size(dataPath);
}

std::string ofSize(const Size& size, std::size_t rounds) {
  return " (" + std::to_string(size.participants) + " x " + std::to_string(size.trials) + ", median of " +
         std::to_string(rounds) + ")";
}

// From the moment the script wrote the result file to now, on the wall
// clock: what the rest of the script, R's word that it is done and the
// runner's reading of the result take before the Results box.
double sinceResultWrittenMs() {
  struct stat result {};
  if (::stat(LMMdata::printPath(LMMdata::Result, -1).c_str(), &result) != 0)
    throw std::runtime_error("no result file");
  const long long written =
      static_cast<long long>(result.st_mtim.tv_sec) * 1000000000LL + result.st_mtim.tv_nsec;
  return (Bench::realtimeNs() - written) / 1e6;
}

void benchSize(const std::string& folder, const Size& size) {
  const std::uintmax_t bytes = writeComparison(folder, size);
  const std::string script = LMMdata::printPath(LMMdata::Input, -1);

  Bench::RunningR running(kRFolder);
  const auto kept = ComparePress::readyPreparedR(bytes);
  ComparePress::timedPressMs(kept.get());  // the kept R's first comparison
  std::vector<double> firstMs, keptMs, runningMs, toBoxMs;
  Bench::inRotatingOrder(Bench::rounds(size.rounds),
                         {[&] { firstMs.push_back(ComparePress::preparedPressMs(bytes)); },
                          [&] {
                            keptMs.push_back(ComparePress::timedPressMs(kept.get()));
                            toBoxMs.push_back(sinceResultWrittenMs());
                            ComparePress::expectPreparedRUsed();
                          },
                          [&] { runningMs.push_back(sourceMs(running, script)); }});
  if (!kept->alive()) throw std::runtime_error("the kept R was not kept");

  const double first = Bench::median(firstMs), next = Bench::median(keptMs), warm = Bench::median(runningMs);
  const std::string of = ofSize(size, firstMs.size());
  Bench::printRow("press through the kept R vs source() in an R running with lme4" + of, warm, next, "ms",
                  "<= 1.2", next <= 1.2 * warm);
  Bench::printRow("first press through a prepared R vs source() in an R running with lme4" + of, warm, first,
                  "ms", "report", true);
  const double toBox = Bench::median(toBoxMs);
  Bench::printRow("  from the result file written to the Results box's text, kept R (goal: 20 ms)" + of, 20,
                  toBox, "ms", "<= 1", toBox <= 20);
}

void benchHeap(const std::string& folder) {
  const Size size{500, 200, 3};
  const std::uintmax_t bytes = writeComparison(folder, size);
  const auto ownStart = ComparePress::readyPreparedR(0), fitted = ComparePress::readyPreparedR(bytes);
  ComparePress::timedPressMs(ownStart.get());
  ComparePress::timedPressMs(fitted.get());
  std::vector<double> firstOwn, firstFitted, keptOwn, keptFitted;
  Bench::inRotatingOrder(Bench::rounds(size.rounds),
                         {[&] { firstOwn.push_back(ComparePress::preparedPressMs(0)); },
                          [&] { firstFitted.push_back(ComparePress::preparedPressMs(bytes)); },
                          [&] { keptOwn.push_back(ComparePress::timedPressMs(ownStart.get())); },
                          [&] { keptFitted.push_back(ComparePress::timedPressMs(fitted.get())); }});
  const std::string of = ofSize(size, firstOwn.size());
  Bench::printRow("first press, initial heap fitted to the data file vs R's own start" + of,
                  Bench::median(firstOwn), Bench::median(firstFitted), "ms", "report", true);
  Bench::printRow("press through the kept R, initial heap fitted to the data file vs R's own start" + of,
                  Bench::median(keptOwn), Bench::median(keptFitted), "ms", "report", true);
}

int run() {
  const Bench::TempFolder scratch;  // removed whatever happens, failures included
  const std::string& folder = scratch.path();
  ::setenv("HOME", folder.c_str(), 1);
  // Every press fits both models (bench/FitCacheBench measures the kept fits).
  ::setenv("PELVOX_FIT_CACHE", "never", 1);
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  std::vector<Size> sizes = {{18, 10, 7}, {100, 100, 5}};
  if (std::getenv("PELVOX_BENCH_MILLION")) sizes.push_back({1000, 1000, 1});
  for (const Size& size : sizes) benchSize(folder, size);
  benchHeap(folder);
  return 0;
}

}  // namespace

int main() {
  return Bench::runReportingFailure("KeptRBench", [&] { return run(); });
}
