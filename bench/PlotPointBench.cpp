// The point character of the fitted-vs-residual plots on 100,000 rows: R's
// run of the comparison's script as Pelvox writes it (dots above 10,000
// rows) against the same script drawing the default circles (its
// ",pch=plotPoint" taken out), side by side in one run, alternating which
// goes first, and the sizes of the plot files each leaves. Data as
// CompareBench's 100,000-row case. Needs R with lme4.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CompareData.h"
#include "data/LMMdata.h"

namespace fs = std::filesystem;

namespace {

const char* kRFolder = "/usr/lib/R";
const std::string kPointArgument = ",pch=plotPoint";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The store as the windows leave it before the press, and the script the
// press writes: cond + cov + (cov|participant) against cond + cov +
// (1|participant). Returns the script's path.
std::string writeScript(const std::string& dataPath) {
  LMMdata::read(dataPath);
  const std::size_t n = LMMdata::m_ColumnTitleVec.size();
  std::vector<bool> continuous(n, false);
  continuous.at(3) = true;
  if (!LMMdata::Classified(1, 0, std::vector<bool>(n, false), continuous))
    throw std::runtime_error("classification failed");
  LMMdata::m_WorkOffline = true;
  LMMdata::m_CreateUserLibrary = false;
  LMMdata::m_RDirectory = kRFolder;
  LMMdata::write({"cond + cov + (cov|participant)", "cond + cov + (1|participant)"});
  if (!LMMdata::m_LastInputWritten) throw std::runtime_error("the script was not written");
  return LMMdata::printPath(LMMdata::Input, -1);
}

// The same script with every ",pch=plotPoint" taken out.
std::string writeCircleScript(const std::string& script) {
  std::string text = readFile(script);
  int taken = 0;
  for (std::size_t at; (at = text.find(kPointArgument)) != std::string::npos; ++taken)
    text.erase(at, kPointArgument.size());
  if (taken == 0) throw std::runtime_error("the script has no " + kPointArgument);
  const std::string circles = script + ".circles.R";
  std::ofstream(circles, std::ios::binary) << text;
  return circles;
}

// Both fitted-vs-residual plots of the run just made, in MB.
double plotFilesMb() {
  double bytes = 0;
  for (int model = 1; model <= 2; ++model)
    bytes += fs::file_size(LMMdata::printPath(LMMdata::Linearity, model));
  return bytes / (1024.0 * 1024.0);
}

int run() {
  const Bench::TempFolder scratch;  // removed whatever happens, failures included
  const std::string& folder = scratch.path();
  const std::string dataPath = folder + "/data.csv";
  std::ofstream(dataPath) << CompareData::dataSet(500, 200);
  const std::string dots = writeScript(dataPath);
  const std::string circles = writeCircleScript(dots);

  const int rounds = Bench::rounds(3);
  std::vector<double> dotMs, circleMs;
  double dotMb = 0, circleMb = 0;
  for (int i = 0; i < rounds; ++i)
    for (int k = 0; k < 2; ++k) {
      const bool dotTurn = (i + k) % 2 == 0;
      (dotTurn ? dotMs : circleMs)
          .push_back(
              Bench::runRByHand(kRFolder, dotTurn ? dots : circles, folder, folder + "/plot-point.Rout"));
      (dotTurn ? dotMb : circleMb) = plotFilesMb();
    }
  // Before: circles; after: dots, as the script is written. At least 1.5x
  // faster is a ratio of at most 1 / 1.5.
  const double ratio = Bench::median(dotMs) / Bench::median(circleMs);
  Bench::printRow("100,000 rows: R's run of the script, dot plots as written vs circle plots (median of " +
                      std::to_string(rounds) + ")",
                  Bench::median(circleMs), Bench::median(dotMs), "ms", "<= 0.667", ratio <= 1 / 1.5);
  Bench::printRow("100,000 rows: both fitted-vs-residual PDFs, dots vs circles", circleMb, dotMb, "MB",
                  "report", true);
  return 0;
}

}  // namespace

int main() {
  try {
    return run();
  } catch (const std::exception& e) {
    std::cerr << "PlotPointBench: " << e.what() << std::endl;
    return 1;
  }
}
