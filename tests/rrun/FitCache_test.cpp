// A kept R takes a fit it made before when a press's model has the same data,
// formula and options (rrun/r/fitcache.R), on this machine's R and lme4: the
// result and summary files are those of a fresh fit, byte for byte, and the
// Comparison and the transcript say which fit was taken. A changed value of
// the data file or a changed option is fitted anew; the script run by hand
// always fits; a new kept R finds the slow fits in the user's cache folder.
//
// R runs without address-space randomization, as in SideBySide_test.cpp:
// lme4's last digits follow the addresses of its memory, and a fresh fit is
// compared with the kept one byte for byte.
#include <gtest/gtest.h>
#include <sys/personality.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "data/ResponseKind.h"
#include "platform/PreparedR.h"
#include "rrun/PreparedRSettings.h"
#include "support/TestFiles.h"

namespace {

// Participants x items: participant;item;cond;freq;rt;answer, with ";" and
// decimal commas as a spreadsheet in such a country writes them.
std::string crossedData(int participants, int items) {
  std::string text = "participant;item;cond;freq;rt;answer\n";
  unsigned state = 7331u;
  std::vector<double> participantEffect;
  for (int p = 0; p < participants; ++p) participantEffect.push_back(RRunTest::noise(state));
  for (int p = 0; p < participants; ++p)
    for (int i = 0; i < items; ++i) {
      const bool related = (p + i) % 2 == 0;
      const double freq = (i % 5) / 2.0 + 0.5;
      const double rt = 600.0 + 50.0 * participantEffect[p] - (related ? 25.0 : 0.0) - 8.0 * freq +
                        60.0 * RRunTest::noise(state);
      const double eta = 0.3 + participantEffect[p] + (related ? 0.6 : 0.0) - 0.2 * freq;
      const bool correct = (RRunTest::noise(state) + 1.0) / 2.0 < 1.0 / (1.0 + std::exp(-eta));
      text += "s" + std::to_string(p + 1) + ";w" + std::to_string(i + 1) + ";" +
              (related ? "related" : "unrelated") + ";" + RRunTest::numberText(freq, true) + ";" +
              RRunTest::numberText(rt, true) + ";" + (correct ? "correct" : "error") + "\n";
    }
  return text;
}

const std::string kModelA = "cond + freq + (1|participant) + (1|item)";
const std::string kModelB = "freq + (1|participant) + (1|item)";
const std::string kOtherModelB = "cond + (1|participant) + (1|item)";
const char* const kSideBySideLine =
    "\nModel A and model B were fitted side by side, model B in a second R process\n";

// What a comparison left: its result, summaries, warnings and Comparison, and
// its transcript.
struct Files {
  std::string result, summaryA, summaryB, warnings, comparison, transcript;
};

std::string reuseLine(const std::string& label, int comparison) {
  return label + ": the fit made in comparison " + std::to_string(comparison) +
         " was used; data, formula and options are the same.";
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whether a transcript or Comparison says that a kept fit was used (the
// script's own echoed code holds only the pattern of the line).
bool saysReuse(const std::string& text) {
  return holds(text, "Model A: the fit made") || holds(text, "Model B: the fit made");
}

// The Comparison without the notes of the kept fits, each of which must be
// there as a paragraph of its own.
std::string withoutReuseNotes(std::string comparison, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::size_t at = comparison.find("\n\n" + line + "\n");
    EXPECT_NE(at, std::string::npos) << comparison;
    if (at != std::string::npos) comparison.erase(at, line.size() + 2);
  }
  return comparison;
}

class FitCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_DataPath = m_User->dir() + "/crossed.csv";
    m_Personality = personality(0xffffffff);
    ASSERT_NE(personality(m_Personality | ADDR_NO_RANDOMIZE), -1);
  }
  void TearDown() override { personality(m_Personality); }

  // Writes the data and classifies them: participant and item random, freq a
  // covariate, rt (or answer, with two outcomes) the response.
  void classify(const std::string& content, ResponseKind::Kind kind = ResponseKind::Measurement,
                ResponseKind::Link link = ResponseKind::Logit) {
    TestFiles::resetDataStore();
    TestFiles::writeFile(m_DataPath, content);
    LMMdata::read(m_DataPath);
    const unsigned response = kind == ResponseKind::Measurement ? 4 : 5;
    ASSERT_TRUE(LMMdata::Classified(0, response, {false, true, false, false, false, false},
                                    {false, false, false, true, false, false}));
    ASSERT_TRUE(LMMdata::setResponseKind(kind, link, std::nullopt));
    LMMdata::m_WorkOffline = true;
    LMMdata::m_CreateUserLibrary = false;
    LMMdata::m_RDirectory = RRunTest::kRFolder;
  }

  void write(const std::string& modelA, const std::string& modelB) {
    LMMdata::write({modelA, modelB});
    ASSERT_TRUE(LMMdata::m_LastInputWritten);
  }

  std::unique_ptr<PreparedR> keptR() {
    auto prepared = PreparedR::start(RRunTest::kRFolder, PreparedRSettings::fromStore());
    EXPECT_TRUE(prepared);
    return prepared;
  }

  // Runs the script written last through the kept R (or, without one, by a
  // cold R as by hand) and reads what it left.
  Files run(PreparedR* prepared) {
    prepared ? LMMdata::RunR(prepared) : LMMdata::RunR();
    EXPECT_EQ(LMMdata::GetLastErrorR(), LMMdata::RanToEnd) << LMMdata::ReadError();
    const auto read = [](LMMdata::Suffix kind, int n = -1) {
      const std::string path = LMMdata::printPath(kind, n);
      return TestFiles::exists(path) ? TestFiles::readFile(path) : std::string("absent");
    };
    return {read(LMMdata::Result),  read(LMMdata::Summary, 1), read(LMMdata::Summary, 2),
            read(LMMdata::Warning), read(LMMdata::Comparison), read(LMMdata::Output)};
  }

  void expectSameFits(const Files& kept, const Files& fresh) {
    EXPECT_NE(fresh.result, "absent");
    EXPECT_EQ(kept.result, fresh.result);
    EXPECT_EQ(kept.summaryA, fresh.summaryA);
    EXPECT_EQ(kept.summaryB, fresh.summaryB);
    EXPECT_EQ(kept.warnings, fresh.warnings);
  }

  std::string cacheFolder() const { return m_User->dir() + "/cache/pelvox/fits"; }

  std::unique_ptr<RRunTest::UserEnvironment> m_User;
  std::string m_DataPath;
  int m_Personality = 0;
};

// Left to the data (fitted one after the other) and side by side: the first
// press fits both models; the second, with model B changed, takes model A's
// fit and fits model B alone in the script's own process; a third press of
// the first two models takes both fits, model B's made in the second process.
TEST_F(FitCacheTest, PressesWithTheSameModelTakeItsFitAndGiveAFreshFitsFiles) {
  for (const std::optional<std::string>& way :
       {std::optional<std::string>(), std::optional<std::string>("always")}) {
    SCOPED_TRACE(way.value_or("left to the data"));
    const RRunTest::EnvGuard sideBySide("PELVOX_SIDE_BY_SIDE", way);
    classify(crossedData(30, 12));
    auto prepared = keptR();
    write(kModelA, kModelB);
    const Files first = run(prepared.get());
    EXPECT_FALSE(saysReuse(first.transcript));
    EXPECT_EQ(holds(first.transcript, kSideBySideLine), way.has_value());

    write(kModelA, kOtherModelB);
    const Files second = run(prepared.get());
    // The same script, run by hand: every model fitted.
    const Files byHand = run(nullptr);

    expectSameFits(second, byHand);
    const int firstNumber = static_cast<int>(LMMdata::m_IComparison) - 1;
    EXPECT_EQ(withoutReuseNotes(second.comparison, {reuseLine("Model A", firstNumber)}), byHand.comparison);
    EXPECT_TRUE(holds(second.transcript, "\n" + reuseLine("Model A", firstNumber) + "\n"))
        << second.transcript;
    EXPECT_FALSE(holds(second.transcript, "Model B: the fit made"));
    EXPECT_FALSE(holds(second.transcript, kSideBySideLine));
    EXPECT_FALSE(saysReuse(byHand.transcript)) << byHand.transcript;
    EXPECT_FALSE(saysReuse(byHand.comparison));

    write(kModelA, kModelB);
    const Files third = run(prepared.get());
    expectSameFits(third, first);
    EXPECT_EQ(withoutReuseNotes(third.comparison,
                                {reuseLine("Model A", firstNumber), reuseLine("Model B", firstNumber)}),
              first.comparison);
  }
}

TEST_F(FitCacheTest, AChangedValueOrOptionIsFittedAnew) {
  const std::string data = crossedData(24, 10);
  std::string oneValueChanged = data;
  const std::size_t row = oneValueChanged.find(";correct\n", oneValueChanged.size() / 2);
  ASSERT_NE(row, std::string::npos);
  oneValueChanged.replace(row, 9, ";error\n");
  struct Case {
    const char* what;
    std::string data;
    ResponseKind::Link link;
    bool reused;
  };
  const Case cases[] = {
      {"one value of the data file changed", oneValueChanged, ResponseKind::Logit, false},
      {"the probit link", data, ResponseKind::Probit, false},
      {"the same data and options again", data, ResponseKind::Logit, true},
  };
  classify(data, ResponseKind::TwoOutcomes);
  auto prepared = keptR();
  write(kModelA, kModelB);
  const Files first = run(prepared.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    classify(c.data, ResponseKind::TwoOutcomes, c.link);
    write(kModelA, kModelB);
    const Files kept = run(prepared.get());
    for (const char* label : {"Model A", "Model B"}) {
      EXPECT_EQ(holds(kept.comparison, reuseLine(label, 1)), c.reused) << kept.comparison;
      EXPECT_EQ(holds(kept.transcript, reuseLine(label, 1)), c.reused);
    }
    EXPECT_EQ(kept.summaryA == first.summaryA, c.reused);
  }
}

TEST_F(FitCacheTest, ANewKeptRTakesTheSlowFitsFromTheCacheFolder) {
  const RRunTest::EnvGuard everyFitIsSlow("PELVOX_FIT_DISK_SECONDS", std::string("0"));
  classify(crossedData(30, 12));
  auto prepared = keptR();
  write(kModelA, kModelB);
  const Files first = run(prepared.get());
  // The kept R writes the fits once the result is shown, before it reads the
  // next script: once this one has run, they are in the folder.
  const std::string spare = m_User->dir() + "/spare.R";
  TestFiles::writeFile(spare, "x <- 1\n");
  ASSERT_EQ(prepared->run(spare, spare + "out"), 0);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(cacheFolder()))
    files.push_back(entry.path().extension().string());
  EXPECT_EQ(files, (std::vector<std::string>{".rds", ".rds"}));

  prepared = keptR();
  write(kModelA, kModelB);
  const Files second = run(prepared.get());

  expectSameFits(second, first);
  EXPECT_EQ(withoutReuseNotes(second.comparison, {reuseLine("Model A", 1), reuseLine("Model B", 1)}),
            first.comparison);
}

}  // namespace
