// Comparisons started at the same moment on one data file, as by several
// Pelvox windows or several people on a shared folder: each process runs the
// whole compare path (the script claimed and written, then run by the real
// R) and gets a number of its own, its script holding its own models and its
// result file lme4's result for them.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::DataSet;

const DataSet kData{{"Participant", "Cond", "Freq", "RT"}};

struct Models {
  std::string a;
  std::string b;
};

// Eight different pairs of models, each pair with different numbers of
// parameters.
const std::vector<Models>& eightPairs() {
  static const std::vector<Models> pairs = {
      {"Cond + Freq + (1|Participant)", "Freq + (1|Participant)"},
      {"Cond + Freq + (1|Participant)", "Cond + (1|Participant)"},
      {"Freq + (1|Participant)", "Cond + Freq + (1|Participant)"},
      {"Cond + (1|Participant)", "Cond + Freq + (1|Participant)"},
      {"Cond + Freq + (1|Participant) + (1|Cond:Participant)", "Cond + Freq + (1|Participant)"},
      {"Freq + (1|Participant) + (1|Cond:Participant)", "Freq + (1|Participant)"},
      {"Cond + (1|Participant) + (1|Cond:Participant)", "Cond + (1|Participant)"},
      {"Cond + Freq + (1|Participant) + (1|Cond:Participant)", "Freq + (1|Participant)"}};
  return pairs;
}

// lme4's own result line for each pair, fitted directly.
std::vector<std::string> referenceResults(const std::string& dataPath, const std::string& folder) {
  std::ostringstream r;
  r << "d <- read.csv(\"" << RName::escapeString(dataPath) << "\")\n"
    << "d$Cond <- as.factor(d$Cond)\n"
    << "suppressMessages(library(lme4))\n"
    << "line <- function(a, b) {\n"
    << "  t <- anova(lmer(a, data = d, REML = FALSE), lmer(b, data = d, REML = FALSE))\n"
    << "  cat(t[2, \"Df\"], t[2, \"Chisq\"], t[2, \"Pr(>Chisq)\"], sep = \",\")\n"
    << "  cat(\"\\n\")\n"
    << "}\n";
  for (const Models& pair : eightPairs()) r << "line(RT ~ " << pair.a << ", RT ~ " << pair.b << ")\n";
  return RRunTest::lines(RRunTest::rPrints(r.str(), folder));
}

// A child process that waits until `start` is closed, then presses Compare
// Models with the pair's models, and tells `report` the pair and the
// comparison number it got.
pid_t startCompare(std::size_t pair, const int start[2], const int report[2]) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::close(start[1]);
  ::close(report[0]);
  char go = 0;
  while (::read(start[0], &go, 1) > 0) {
  }
  LMMdata::write({eightPairs()[pair].a, eightPairs()[pair].b});
  const bool written = LMMdata::m_LastInputWritten;
  if (written) LMMdata::RunR();
  const std::string line = std::to_string(pair) + " " + std::to_string(LMMdata::getIComparison()) + " " +
                           std::to_string(LMMdata::GetLastErrorR()) + "\n";
  const ssize_t wrote = ::write(report[1], line.data(), line.size());
  ::_exit(written && wrote == static_cast<ssize_t>(line.size()) ? 0 : 1);
}

TEST(ConcurrentCompareTest, EightComparisonsAtOnceGetEightNumbersAndTheirOwnResults) {
  RRunTest::UserEnvironment user;
  const std::string dataPath = user.dir() + "/rt.csv";
  RRunTest::prepareStore(dataPath, kData);
  LMMdata::m_RDirectory = RRunTest::kRFolder;
  const std::vector<std::string> expected = referenceResults(dataPath, user.dir());
  ASSERT_EQ(expected.size(), eightPairs().size());

  int start[2];
  int report[2];
  // Not inherited by R, so that the reports end when the eight processes do.
  ASSERT_EQ(::pipe2(start, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  std::vector<pid_t> children;
  for (std::size_t pair = 0; pair < eightPairs().size(); ++pair) {
    children.push_back(startCompare(pair, start, report));
    ASSERT_GT(children.back(), 0);
  }
  ::close(start[0]);
  ::close(report[1]);
  ::close(start[1]);  // all eight go
  std::string reports;
  char buffer[256];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) reports.append(buffer, got);
  ::close(report[0]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::map<unsigned, std::size_t> pairOfNumber;
  std::istringstream lines(reports);
  for (std::size_t pair = 0, number = 0, outcome = 0; lines >> pair >> number >> outcome;) {
    EXPECT_EQ(outcome, LMMdata::RanToEnd) << "comparison " << number;
    EXPECT_TRUE(pairOfNumber.emplace(static_cast<unsigned>(number), pair).second)
        << "number twice: " << number;
  }
  ASSERT_EQ(pairOfNumber.size(), eightPairs().size()) << reports;
  EXPECT_EQ(pairOfNumber.begin()->first, 1u);
  EXPECT_EQ(pairOfNumber.rbegin()->first, eightPairs().size());
  for (const auto& [number, pair] : pairOfNumber) {
    SCOPED_TRACE("comparison " + std::to_string(number));
    const std::string script = TestFiles::readFile(LMMdata::printPath(LMMdata::Input, -1, number));
    EXPECT_NE(script.find("RT ~ " + eightPairs()[pair].a + ", RT ~ " + eightPairs()[pair].b + ")"),
              std::string::npos);
    EXPECT_EQ(TestFiles::readFile(LMMdata::printPath(LMMdata::Result, -1, number)), expected[pair] + "\n");
  }
}

}  // namespace
#endif
