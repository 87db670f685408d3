// A Compare Models press on a large crossed design: 73,000 rows of 3,000
// participants and 1,100 items (bench/CrossedData.h), model A with the
// priming by group interaction, model B without, both with random
// intercepts and priming slopes for participants and items. The same script
// pressed twice through a prepared R, side by side in one run, each round
// in a rotating order:
// - one after the other: PELVOX_SIDE_BY_SIDE=never, the models fitted in
//   turn, as the script did before;
// - side by side: the script left to decide from the data, which fits model
//   B in a forked R process while model A is fitted.
// Every press must leave the same result, summary and warnings files, byte
// for byte, as the first, and its transcript must say which way it took.
// The R processes run without address-space randomization: lme4's fits of
// these models differ in the last digits from one run of the same script to
// the next as the addresses of their memory vary (the result line's
// statistic 0.4196125 or 0.4196135 in about half the runs each, whichever
// way the models are fitted); with the addresses the same, every run gives
// the same numbers and the two ways can be compared byte for byte.
// Needs R with lme4; about 75 s with the default 3 rounds.
#include <sys/personality.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ComparePress.h"
#include "CrossedData.h"
#include "data/LMMdata.h"

namespace {

using ComparePress::readFile;

const std::vector<std::string> kFormulas = {
    "cond + group + cond:group + freq + (cond|participant) + (cond|item)",
    "cond + group + freq + (cond|participant) + (cond|item)"};
const char* const kWay = "PELVOX_SIDE_BY_SIDE";
const char* const kSideBySideLine =
    "\nModel A and model B were fitted side by side, model B in a second R process\n";

// The result, summary and warnings files of the last press, in that order.
const char* const kFileNames[] = {"the result file", "model A's summary", "model B's summary",
                                  "the warnings file"};
std::vector<std::string> numberFiles() {
  std::vector<std::string> files;
  for (const auto& [kind, n] :
       {std::pair{LMMdata::Result, -1}, {LMMdata::Summary, 1}, {LMMdata::Summary, 2}, {LMMdata::Warning, -1}})
    files.push_back(readFile(LMMdata::printPath(kind, n)));
  if (files.front().empty()) throw std::runtime_error("the press left no result");
  return files;
}

// A press through a prepared R started with PELVOX_SIDE_BY_SIDE as given
// (unset: the script decides), checked to have gone the expected way.
double pressMs(const std::optional<std::string>& way, bool sideBySide) {
  if (way)
    ::setenv(kWay, way->c_str(), 1);
  else
    ::unsetenv(kWay);
  const double ms = ComparePress::preparedPressMs();
  ::unsetenv(kWay);
  const bool wentSideBySide =
      readFile(LMMdata::printPath(LMMdata::Output, -1)).find(kSideBySideLine) != std::string::npos;
  if (wentSideBySide != sideBySide)
    throw std::runtime_error(std::string("the press did not fit the models ") +
                             (sideBySide ? "side by side" : "one after the other"));
  return ms;
}

int run() {
  if (personality(personality(0xffffffff) | ADDR_NO_RANDOMIZE) == -1)
    throw std::runtime_error("cannot turn address-space randomization off");
  const Bench::TempFolder scratch;  // removed whatever happens, failures included
  const std::string& folder = scratch.path();
  ::setenv("HOME", folder.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  // Every press fits both models (bench/FitCacheBench measures the kept fits).
  ::setenv("PELVOX_FIT_CACHE", "never", 1);
  const std::string dataPath = folder + "/crossed.csv";
  std::ofstream(dataPath) << CrossedData::dataSet();
  CrossedData::classify(dataPath, ComparePress::kRFolder);
  LMMdata::write(kFormulas);
  if (!LMMdata::m_LastInputWritten) throw std::runtime_error("the script was not written");

  const int rounds = Bench::rounds(3);
  std::vector<double> apartMs, sideMs;
  std::vector<std::string> first;
  const auto expectSameFiles = [&first](const char* way) {
    const std::vector<std::string> files = numberFiles();
    if (first.empty()) first = files;
    for (std::size_t i = 0; i < files.size(); ++i)
      if (files[i] != first[i])
        throw std::runtime_error(std::string("a press ") + way + " left other numbers in " + kFileNames[i] +
                                 " than the first press");
  };
  Bench::inRotatingOrder(rounds, {[&] {
                                    apartMs.push_back(pressMs("never", false));
                                    expectSameFiles("one after the other");
                                  },
                                  [&] {
                                    sideMs.push_back(pressMs(std::nullopt, true));
                                    expectSameFiles("side by side");
                                  }});

  const double apart = Bench::median(apartMs), side = Bench::median(sideMs);
  Bench::printRow(
      "crossed design, 73,000 rows of 3,000 participants x 1,100 items: press through a prepared R, models "
      "side by side vs one after the other (median of " +
          std::to_string(rounds) + ")",
      apart, side, "ms", "<= 0.65", side <= 0.65 * apart);
  return 0;
}

}  // namespace

int main() {
  return Bench::runReportingFailure("CrossedDesignBench", [&] { return run(); });
}
