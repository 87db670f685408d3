// Two models fitted side by side (model B in a second, forked R process) by
// the real R and lme4 leave the same files, byte for byte, as the same
// models fitted one after the other; PELVOX_SIDE_BY_SIDE decides the way
// ("always", "never") where the data would not.
//
// The R started here runs without address-space randomization: lme4's glmer
// gives estimates that differ in the sixth digit from one run of the same
// script to the next as the addresses of its memory vary (seen with lme4
// 1.1-31 on the two-outcomes data below, in about half the runs, whichever
// way the models are fitted). With the addresses the same in every run, each
// run gives the same numbers, and the two ways can be compared byte for byte.
#include <gtest/gtest.h>
#include <sys/personality.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "data/ResponseKind.h"
#include "support/TestFiles.h"

namespace {

const char* const kWay = "PELVOX_SIDE_BY_SIDE";
const char* const kSideBySideLine =
    "\nModel A and model B were fitted side by side, model B in a second R process\n";

// Participants x items, every participant meeting every item: participant;
// item; cond; freq; rt; answer, as a spreadsheet in a ";" country writes
// it. Items differ in frequency only, so lme4 may find no variance left for
// them (a singular fit, a warning).
std::string crossedData(int participants, int items) {
  std::string text = "participant;item;cond;freq;rt;answer\n";
  unsigned state = 5150u;
  std::vector<double> participantEffect;
  for (int p = 0; p < participants; ++p) participantEffect.push_back(RRunTest::noise(state));
  for (int p = 0; p < participants; ++p)
    for (int i = 0; i < items; ++i) {
      const bool related = (p + i) % 2 == 0;
      const double freq = (i % 7) / 2.0 + 0.5;
      const double rt = 620.0 + 60.0 * participantEffect[p] - (related ? 22.0 : 0.0) - 9.0 * freq +
                        70.0 * RRunTest::noise(state);
      const double eta = 0.4 + 1.1 * participantEffect[p] + (related ? 0.7 : 0.0) - 0.2 * freq;
      const bool correct = (RRunTest::noise(state) + 1.0) / 2.0 < 1.0 / (1.0 + std::exp(-eta));
      text += "s" + std::to_string(p + 1) + ";w" + std::to_string(i + 1) + ";" +
              (related ? "related" : "unrelated") + ";" + RRunTest::numberText(freq, true) + ";" +
              RRunTest::numberText(rt, true) + ";" + (correct ? "correct" : "error") + "\n";
    }
  return text;
}

// What a comparison's run left: how it ended, its reason, the files that
// hold its numbers and whether its transcript says both were fitted side by
// side.
struct RunFiles {
  LMMdata::RunOutcome outcome;
  std::string error;
  std::vector<std::string> files;
  bool sideBySide;
};

class SideBySideRunTest : public testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_DataPath = m_User->dir() + "/crossed.csv";
    m_Personality = personality(0xffffffff);
    ASSERT_NE(personality(m_Personality | ADDR_NO_RANDOMIZE), -1);
  }
  void TearDown() override { personality(m_Personality); }

  // Reads and classifies the file: participant and item random, freq a
  // covariate, rt (or answer, with two outcomes) the response.
  void classify(const std::string& content, ResponseKind::Kind kind) {
    TestFiles::resetDataStore();
    TestFiles::writeFile(m_DataPath, content);
    LMMdata::read(m_DataPath);
    const unsigned response = kind == ResponseKind::Measurement ? 4 : 5;
    ASSERT_TRUE(LMMdata::Classified(0, response, {false, true, false, false, false, false},
                                    {false, false, false, true, false, false}));
    ASSERT_TRUE(LMMdata::setResponseKind(kind, ResponseKind::Logit, std::nullopt));
    LMMdata::m_WorkOffline = true;
    LMMdata::m_RDirectory = RRunTest::kRFolder;
  }

  void write(const std::vector<std::string>& formulas) {
    LMMdata::write(formulas);
    ASSERT_TRUE(LMMdata::m_LastInputWritten);
  }

  // A run of the script written last by a cold R, with the way set as given
  // (or left to the data).
  RunFiles run(const std::optional<std::string>& way) {
    const RRunTest::EnvGuard guard(kWay, way);
    LMMdata::RunR();
    RunFiles run{LMMdata::GetLastErrorR(), LMMdata::ReadError(), {}, false};
    for (const auto& [kind, n] : {std::pair{LMMdata::Result, -1},
                                  {LMMdata::Summary, 1},
                                  {LMMdata::Summary, 2},
                                  {LMMdata::Warning, -1},
                                  {LMMdata::Comparison, -1}}) {
      run.files.push_back(TestFiles::readFile(LMMdata::printPath(kind, n)));
      TestFiles::removeAll(LMMdata::printPath(kind, n));
    }
    TestFiles::removeAll(LMMdata::printPath(LMMdata::Error, -1));
    run.sideBySide = TestFiles::readFile(LMMdata::printPath(LMMdata::Output, -1)).find(kSideBySideLine) !=
                     std::string::npos;
    return run;
  }

  void expectSameFiles(const RunFiles& sideBySide, const RunFiles& oneAfterTheOther) {
    EXPECT_TRUE(sideBySide.sideBySide);
    EXPECT_FALSE(oneAfterTheOther.sideBySide);
    EXPECT_EQ(sideBySide.outcome, oneAfterTheOther.outcome);
    EXPECT_EQ(sideBySide.error, oneAfterTheOther.error);
    ASSERT_EQ(sideBySide.files.size(), oneAfterTheOther.files.size());
    for (std::size_t i = 0; i < sideBySide.files.size(); ++i)
      EXPECT_EQ(sideBySide.files[i], oneAfterTheOther.files[i]) << "file " << i;
  }

  std::unique_ptr<RRunTest::UserEnvironment> m_User;
  std::string m_DataPath;
  int m_Personality = 0;
};

const std::vector<std::string> kModels = {"cond + freq + (1|participant) + (1|item)",
                                          "freq + (1|participant) + (1|item)"};

TEST_F(SideBySideRunTest, LinearModelsLeaveTheSameFilesAndWarningsAsOneAfterTheOther) {
  classify(crossedData(30, 12), ResponseKind::Measurement);
  write(kModels);
  const RunFiles apart = run("never");
  const RunFiles side = run("always");

  expectSameFiles(side, apart);
  EXPECT_EQ(side.outcome, LMMdata::RanToEnd);
  EXPECT_FALSE(side.files[0].empty());
  EXPECT_NE(side.files[3].find("(1 | item);boundary (singular) fit"), std::string::npos) << side.files[3];
}

TEST_F(SideBySideRunTest, TwoOutcomesOnThreeThousandRowsAreFittedSideBySideByTheirSize) {
  classify(crossedData(80, 40), ResponseKind::TwoOutcomes);
  write(kModels);
  const RunFiles apart = run("never");
  const RunFiles bySize = run(std::nullopt);

  expectSameFiles(bySize, apart);
  EXPECT_EQ(bySize.outcome, LMMdata::RanToEnd);
  EXPECT_FALSE(bySize.files[0].empty());
}

TEST_F(SideBySideRunTest, AModelLme4RefusesInTheSecondProcessStopsTheScriptWithRsReason) {
  classify(crossedData(30, 12), ResponseKind::Measurement);
  const std::vector<std::string> refused = {kModels[0],
                                            "cond + freq + (1|participant) + (1|participant:item)"};
  write(refused);
  const RunFiles apart = run("never");
  const RunFiles side = run("always");

  expectSameFiles(side, apart);
  EXPECT_EQ(side.outcome, LMMdata::ScriptStopped);
  EXPECT_EQ(side.error,
            "Model B could not be fitted: number of levels of each grouping factor must be < number of "
            "observations (problems: participant:item)");
  EXPECT_TRUE(side.files[0].empty());
}

TEST_F(SideBySideRunTest, SmallDataAreFittedOneAfterTheOther) {
  classify(crossedData(30, 12), ResponseKind::Measurement);
  write(kModels);
  EXPECT_FALSE(run(std::nullopt).sideBySide);
}

}  // namespace
