// A Compare Models press on 100,000 rows (500 participants x 200
// observations, CompareBench's large case), before and after, side by side
// in one run, each round in a rotating order:
// - before: the script the earlier Pelvox wrote for these data and models
//   (bench/earlier/comparison-script.R, circles in its plots, lme4 loaded
//   by the script), run by a cold R, as its press did;
// - after: today's script handed to a prepared R, as the press does now;
// - today's script run by a cold R, and the same with circle plots (its
//   choice of dots for large data replaced by circles): what the script
//   alone and its dot plots gain.
// Every run must leave the same result and summary files as the earlier
// script's. Also the size of a lattice plot of a million points, dots
// against circles. Needs R with lme4.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CompareData.h"
#include "ComparePress.h"
#include "data/LMMdata.h"

namespace fs = std::filesystem;

namespace {

using ComparePress::kRFolder;
using ComparePress::readFile;
const std::string kPointChoice = "plotPoint <- plotPointShape(nrow(dataObj))";
const std::string kCircles = "plotPoint <- 1";
const std::string kFolderMark = "@FOLDER@";

std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
    text.replace(at, what.size(), with);
  return text;
}

// The earlier script, its folder mark replaced by `folder` (which holds its
// own copy of the data).
std::string writeEarlierScript(const std::string& folder) {
  const std::string text = readFile(std::string(PELVOX_BENCH_SOURCE_DIR) + "/earlier/comparison-script.R");
  if (text.find(kFolderMark) == std::string::npos) throw std::runtime_error("no earlier script");
  const std::string script = folder + "/earlier.R";
  std::ofstream(script, std::ios::binary) << replaceAll(text, kFolderMark, folder);
  return script;
}

// Today's script with its plots' points drawn as circles whatever the size.
std::string writeCircleScript(const std::string& script) {
  const std::string text = readFile(script);
  if (text.find(kPointChoice) == std::string::npos) throw std::runtime_error("no " + kPointChoice);
  const std::string circles = script + ".circles.R";
  std::ofstream(circles, std::ios::binary) << replaceAll(text, kPointChoice, kCircles);
  return circles;
}

// Both fitted-vs-residual plots of today's comparison, in MB.
double plotFilesMb() {
  double bytes = 0;
  for (int model = 1; model <= 2; ++model)
    bytes += fs::file_size(LMMdata::printPath(LMMdata::Linearity, model));
  return bytes / (1024.0 * 1024.0);
}

// The files that hold numbers, today's against the earlier script's.
void expectSameNumbers(const std::string& earlierFolder) {
  const std::string earlier = earlierFolder + "/data.csv.1.";
  const std::pair<std::string, std::string> files[] = {
      {LMMdata::printPath(LMMdata::Result, -1), earlier + "Result"},
      {LMMdata::printPath(LMMdata::Summary, 1), earlier + "lmm.model_1.summary.txt"},
      {LMMdata::printPath(LMMdata::Summary, 2), earlier + "lmm.model_2.summary.txt"}};
  for (const auto& [today, before] : files)
    if (readFile(today).empty() || readFile(today) != readFile(before))
      throw std::runtime_error(today + " differs from the earlier script's " + before);
}

// MB of a lattice plot of a million points drawn with `point`, type "p"
// and "smooth" as the fitted-vs-residual plot.
double millionPointPlotMb(const std::string& folder, const std::string& point) {
  const std::string pdf = folder + "/million.pdf", script = folder + "/million.R";
  std::ofstream(script) << "library(lattice)\nset.seed(1)\nx <- rnorm(1e6)\ny <- rnorm(1e6)\npdf(file = '"
                        << pdf << "')\nprint(xyplot(y ~ x, type = c(\"p\", \"smooth\"), pch = " << point
                        << "))\ninvisible(dev.off())\n";
  Bench::runRByHand(kRFolder, script, folder, folder + "/million.Rout");
  return fs::file_size(pdf) / (1024.0 * 1024.0);
}

int run() {
  const Bench::TempFolder scratch;  // removed whatever happens, failures included
  const std::string& folder = scratch.path();
  ::setenv("HOME", folder.c_str(), 1);
  // Every press fits both models (bench/FitCacheBench measures the kept fits).
  ::setenv("PELVOX_FIT_CACHE", "never", 1);
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  const std::string earlierFolder = folder + "/earlier";
  fs::create_directory(earlierFolder);
  const std::string data = CompareData::dataSet(500, 200);
  std::ofstream(folder + "/data.csv") << data;
  std::ofstream(earlierFolder + "/data.csv") << data;
  const std::string earlier = writeEarlierScript(earlierFolder);
  const std::string today = ComparePress::writeScript(folder + "/data.csv");
  const std::string circles = writeCircleScript(today);
  const auto byHand = [&folder](const std::string& script) {
    return Bench::runRByHand(kRFolder, script, folder, folder + "/by-hand.Rout");
  };

  const int rounds = Bench::rounds(3);
  std::vector<double> earlierMs, preparedMs, todayMs, circleMs;
  double dotMb = 0, circleMb = 0;
  const std::function<void()> ways[] = {
      [&] { earlierMs.push_back(byHand(earlier)); },
      [&] { preparedMs.push_back(ComparePress::preparedPressMs()); },
      [&] { todayMs.push_back(byHand(today)), dotMb = plotFilesMb(); },
      [&] { circleMs.push_back(byHand(circles)), circleMb = plotFilesMb(); }};
  for (int i = 0; i < rounds; ++i)
    for (int w = 0; w < 4; ++w) {
      ways[(i + w) % 4]();
      if (i > 0 || w > 0) expectSameNumbers(earlierFolder);
    }

  const std::string of = " (median of " + std::to_string(rounds) + ")";
  const double before = Bench::median(earlierMs), after = Bench::median(preparedMs);
  // At least 1.5x faster is a ratio of at most 1 / 1.5.
  Bench::printRow("100,000 rows: press, R's run: prepared R, today's script vs cold R, earlier script" + of,
                  before, after, "ms", "<= 0.667", after <= before / 1.5);
  Bench::printRow("100,000 rows: R's run, cold R: today's script vs the earlier script" + of, before,
                  Bench::median(todayMs), "ms", "report", true);
  Bench::printRow("100,000 rows: R's run, cold R: today's script, dot plots as written vs circle plots" + of,
                  Bench::median(circleMs), Bench::median(todayMs), "ms", "report", true);
  Bench::printRow("100,000 rows: both fitted-vs-residual PDFs, dots vs circles", circleMb, dotMb, "MB",
                  "report", true);
  Bench::printRow("1,000,000 points: a lattice plot's PDF as the fitted-vs-residual one, dots vs circles",
                  millionPointPlotMb(folder, "1"), millionPointPlotMb(folder, "\".\""), "MB", "report", true);
  return 0;
}

}  // namespace

int main() {
  return Bench::runReportingFailure("LargeDataBench", [&] { return run(); });
}
