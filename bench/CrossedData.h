#pragma once

// The data of the crossed-design benchmark, shaped like a large lexical
// decision study: 73,000 trials of 3,000 participants and 1,100 words, every
// participant meeting some 24 words and every word some 66 participants.
// Columns: logRT (the log of the response time), participant, item, cond
// ("related" or "unrelated" prime, alternating within participant and
// item), group ("young" or "older" participants) and freq (the word's
// centred log frequency). logRT comes from a linear model with random
// intercepts and priming slopes for participants and for words. The same
// every time.
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TwoOutcomesData.h"
#include "data/LMMdata.h"

namespace CrossedData {

inline constexpr int kRows = 73000;
inline constexpr int kParticipants = 3000;
inline constexpr int kItems = 1100;

struct Effects {
  double intercept;
  double priming;
};

inline std::vector<Effects> randomEffects(TwoOutcomesData::Draws& draws, int n, double interceptSd,
                                          double primingSd) {
  std::vector<Effects> effects;
  for (int i = 0; i < n; ++i) effects.push_back({interceptSd * draws.normal(), primingSd * draws.normal()});
  return effects;
}

inline std::string dataSet() {
  TwoOutcomesData::Draws draws;
  const std::vector<Effects> participants = randomEffects(draws, kParticipants, 0.25, 0.1);
  const std::vector<Effects> items = randomEffects(draws, kItems, 0.15, 0.06);
  std::vector<double> frequency;
  for (int i = 0; i < kItems; ++i) frequency.push_back(draws.normal());
  std::ostringstream csv;
  csv << "logRT,participant,item,cond,group,freq\n" << std::fixed << std::setprecision(4);
  for (int row = 0; row < kRows; ++row) {
    const int p = row % kParticipants, trial = row / kParticipants, i = (row * 37) % kItems;
    const bool related = (trial + i) % 2 == 0, older = p % 2 == 1;
    const Effects& person = participants[static_cast<std::size_t>(p)];
    const Effects& word = items[static_cast<std::size_t>(i)];
    const double freq = frequency[static_cast<std::size_t>(i)];
    const double logRT = 6.4 + person.intercept + word.intercept + (older ? 0.08 : 0.0) - 0.045 * freq +
                         (related ? -0.035 + person.priming + word.priming - (older ? 0.01 : 0.0) : 0.0) +
                         0.3 * draws.normal();
    csv << logRT << ",s" << p + 1 << ",w" << i + 1 << "," << (related ? "related" : "unrelated") << ","
        << (older ? "older" : "young") << "," << freq << "\n";
  }
  return csv.str();
}

// The store as the windows leave it: logRT the response, participant and
// item random, cond and group factors, freq a covariate.
inline void classify(const std::string& dataPath, const std::string& rFolder) {
  LMMdata::read(dataPath);
  if (!LMMdata::Classified(1, 0, {false, false, true, false, false, false},
                           {false, false, false, false, false, true}))
    throw std::runtime_error("classification failed");
  LMMdata::m_WorkOffline = true;
  LMMdata::m_CreateUserLibrary = false;
  LMMdata::m_RDirectory = rFolder;
}

}  // namespace CrossedData
