#pragma once

// The R side of one Compare Models press, as the comparison benchmarks
// measure it: the store set as the windows leave it, the script the press
// writes, and R's run of it through the runner, cold or through a prepared
// R. The models: cond + cov + (cov|participant) against cond + cov +
// (1|participant).
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "data/LMMdata.h"
#include "platform/PreparedR.h"
#include "rrun/PreparedRSettings.h"
#include "rrun/PreparedRWarmUp.h"

namespace ComparePress {

inline const char* const kRFolder = "/usr/lib/R";

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads the data file, classifies it (participant, y, cov continuous) and
// writes the next comparison's script; returns the script's path.
inline std::string writeScript(const std::string& dataPath) {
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

// R's run of the last script written, through the runner: cold when
// `prepared` is null.
inline double timedPressMs(PreparedR* prepared) {
  const long long start = Bench::nowNs();
  LMMdata::RunR(prepared);
  const double ms = (Bench::nowNs() - start) / 1e6;
  if (LMMdata::GetLastErrorR() != LMMdata::RanToEnd) throw std::runtime_error("the comparison failed");
  return ms;
}

// An R prepared for the store's settings, with the program's warm-up, and
// left until it is ready, as it is while the user builds the models.
// `dataBytes` sets its initial heap, as the window sets it from the data
// file's size.
inline std::unique_ptr<PreparedR> readyPreparedR(std::uintmax_t dataBytes = 0) {
  auto prepared = PreparedR::start(kRFolder, PreparedRSettings::fromStore(), KeptRLimits(),
                                   PreparedRWarmUp::code(), dataBytes);
  if (!prepared) throw std::runtime_error("no prepared R");
  while (!prepared->ready()) {
    if (!prepared->alive()) throw std::runtime_error("the prepared R ended");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return prepared;
}

// Throws unless the last run went through the prepared R (a cold R loads
// lme4 itself and says so in the transcript).
inline void expectPreparedRUsed() {
  if (readFile(LMMdata::printPath(LMMdata::Output, -1)).find("Loading required package: lme4") !=
      std::string::npos)
    throw std::runtime_error("the prepared R was not used");
}

// R's run of the last script written through a ready prepared R.
inline double preparedPressMs(std::uintmax_t dataBytes = 0) {
  const auto prepared = readyPreparedR(dataBytes);
  const double ms = timedPressMs(prepared.get());
  expectPreparedRUsed();
  return ms;
}

}  // namespace ComparePress
