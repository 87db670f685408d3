// What the kept R's fits save a press (rrun/r/fitcache.R), through one kept
// R with the program's warm-up:
// - on the 73,000-row crossed design (bench/CrossedData.h), the second press
//   of a session with model B changed against its first press: model A's fit
//   is taken again and only model B is fitted, here without its by-item
//   priming slope (kChanges). Each round starts a new kept R with an empty
//   cache folder of its own;
// - when PELVOX_BENCH_MILLION is set, on 1,000,000 rows (1,000 participants
//   x 1,000 trials, bench/CompareData.h): the kept R's first press and a
//   second press of the same models against the two lmer fits typed by hand
//   in an R already running with lme4 (the data read into it beforehand,
//   not timed), and the time the kept R takes after the first press's result
//   to write both fits to the cache folder (before it reads the next script;
//   the user builds the next models meanwhile). One round; a few minutes.
//   PELVOX_BENCH_MILLION_ONLY leaves the crossed design out.
// Needs R with lme4.
#include <sys/personality.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CompareData.h"
#include "ComparePress.h"
#include "CrossedData.h"
#include "RunningR.h"
#include "data/LMMdata.h"

namespace {

using ComparePress::readFile;

const std::string kCrossedA = "cond + group + cond:group + freq + (cond|participant) + (cond|item)";
const std::string kCrossedB = "cond + group + freq + (cond|participant) + (cond|item)";

struct Change {
  const char* what;
  std::string modelB;
};

// Dropping a fixed term of model B (freq or group) would be as realistic, but
// on these data lme4 then warns that model B failed to converge and the
// check refits it with Nelder-Mead, some 30 s whether model A is kept or not.
const Change kChanges[] = {
    {"model B's by-item priming slope dropped", "cond + group + freq + (cond|participant) + (1|item)"},
};

const char* const kReuseA = "\nModel A: the fit made in comparison ";

void writeModels(const std::string& modelA, const std::string& modelB) {
  LMMdata::write({modelA, modelB});
  if (!LMMdata::m_LastInputWritten) throw std::runtime_error("the script was not written");
}

bool saidReused(const char* line) {
  return readFile(LMMdata::printPath(LMMdata::Output, -1)).find(line) != std::string::npos;
}

// One round: a new kept R (and cache folder), the first press, then model B
// changed; the two presses' times.
std::pair<double, double> crossedRound(const std::string& folder, const Change& change, int round) {
  const std::string cache = folder + "/cache-" + std::to_string(round);
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  const auto kept = ComparePress::readyPreparedR();
  writeModels(kCrossedA, kCrossedB);
  const double first = ComparePress::timedPressMs(kept.get());
  if (saidReused(kReuseA)) throw std::runtime_error("the first press took a kept fit");
  writeModels(kCrossedA, change.modelB);
  const double second = ComparePress::timedPressMs(kept.get());
  if (!saidReused(kReuseA)) throw std::runtime_error("the second press fitted model A again");
  ComparePress::expectPreparedRUsed();
  return {first, second};
}

void benchCrossed(const std::string& folder) {
  const std::string dataPath = folder + "/crossed.csv";
  std::ofstream(dataPath) << CrossedData::dataSet();
  CrossedData::classify(dataPath, ComparePress::kRFolder);
  const int rounds = Bench::rounds(3);
  int round = 0;
  for (const Change& change : kChanges) {
    std::vector<double> firstMs, secondMs;
    for (int i = 0; i < rounds; ++i) {
      const auto [first, second] = crossedRound(folder, change, round++);
      firstMs.push_back(first);
      secondMs.push_back(second);
    }
    const double first = Bench::median(firstMs), second = Bench::median(secondMs);
    Bench::printRow(std::string("crossed design, 73,000 rows: second press with ") + change.what +
                        " (model A's fit taken again) vs the first press, one kept R (median of " +
                        std::to_string(rounds) + ")",
                    first, second, "ms", "<= 0.55", second <= 0.55 * first);
  }
}

const char* const kByHand =
    "a <- lmer(y ~ cond + cov + (cov | participant), d, REML = FALSE)\n"
    "b <- lmer(y ~ cond + cov + (1 | participant), d, REML = FALSE)";

void benchMillion(const std::string& folder) {
  ::setenv("XDG_CACHE_HOME", (folder + "/cache-million").c_str(), 1);
  const std::string dataPath = folder + "/data-1000000.csv";
  std::ofstream(dataPath) << CompareData::dataSet(1000, 1000);
  const std::uintmax_t bytes = std::filesystem::file_size(dataPath);

  double byHand = 0;
  {
    Bench::RunningR running(ComparePress::kRFolder);
    running.feed("d <- read.csv('" + dataPath +
                 "', colClasses = c('numeric', 'factor', 'factor', 'numeric'))");
    const long long start = Bench::nowNs();
    running.feed(kByHand);
    byHand = (Bench::nowNs() - start) / 1e6;
  }

  // Written first: the R is prepared for the store's settings that the script sets.
  ComparePress::writeScript(dataPath);
  const auto kept = ComparePress::readyPreparedR(bytes);
  const double first = ComparePress::timedPressMs(kept.get());
  ComparePress::expectPreparedRUsed();
  // R writes the fits after the result; the next script waits for them.
  const std::string spare = folder + "/spare.R";
  std::ofstream(spare) << "x <- 1\n";
  const long long start = Bench::nowNs();
  if (kept->run(spare, spare + "out") != 0)
    throw std::runtime_error("the kept R did not run the spare script");
  const double written = (Bench::nowNs() - start) / 1e6;
  ComparePress::writeScript(dataPath);
  if (!kept->alive()) throw std::runtime_error("the kept R was worn out after the first press");
  const double second = ComparePress::timedPressMs(kept.get());
  ComparePress::expectPreparedRUsed();
  if (!saidReused(kReuseA) || !saidReused("\nModel B: the fit made in comparison ")) {
    const std::string transcript = readFile(LMMdata::printPath(LMMdata::Output, -1));
    throw std::runtime_error("the second press fitted again; its transcript after the fits: " +
                             transcript.substr(transcript.find("writeLines(keptFitLines)"), 400));
  }

  Bench::printRow(
      "1,000,000 rows: the kept R's first press vs the two lmer fits typed in an R running with lme4", byHand,
      first, "ms", "<= 1.5", first <= 1.5 * byHand);
  Bench::printRow("1,000,000 rows: a second press of the same models (both fits taken again) vs the same",
                  byHand, second, "ms", "report", true);
  Bench::printRow("1,000,000 rows: both fits written to the cache folder after the first press's result",
                  byHand, written, "ms", "report", true);
}

int run() {
  if (personality(personality(0xffffffff) | ADDR_NO_RANDOMIZE) == -1)
    throw std::runtime_error("cannot turn address-space randomization off");
  const Bench::TempFolder scratch;  // removed whatever happens, failures included
  const std::string& folder = scratch.path();
  ::setenv("HOME", folder.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  ::unsetenv("PELVOX_FIT_CACHE");
  if (!std::getenv("PELVOX_BENCH_MILLION_ONLY")) benchCrossed(folder);
  if (std::getenv("PELVOX_BENCH_MILLION")) benchMillion(folder);
  return 0;
}

}  // namespace

int main() {
  return Bench::runReportingFailure("FitCacheBench", [&] { return run(); });
}
