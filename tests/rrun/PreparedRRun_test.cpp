// A comparison run through a prepared R, on this machine's R and lme4: the
// same files and texts as a cold run of the same script, for the first
// comparison of a kept R and for the next; a prepared R that died, is worn
// out or was made for other settings is passed over for a cold start with
// the same result.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "faults/FaultData.h"
#include "faults/FaultR.h"
#include "platform/PreparedR.h"
#include "rrun/PreparedRSettings.h"
#include "rrun/PreparedRWarmUp.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::EnvGuard;

// How one comparison is set up: the data, the columns' roles and the two
// models.
struct Comparison {
  const char* what;
  std::string csv;
  unsigned participant, response;
  std::vector<unsigned> covariates;
  std::vector<std::string> formulas;
  // What the cold run gives, so that each case is what it claims to be.
  const char* status = "0";
  const char* anyWarnings = "no";
};

const RRunTest::DataSet kPlain{{"Participant", "Cond", "Freq", "RT"}};
const RRunTest::DataSet kBigScale{{"Participant", "Cond", "Freq", "RT", "Big"}};

const std::vector<std::string> kSlopeAgainstIntercept = {"cond + cov + (cov|participant)",
                                                         "cond + cov + (1|participant)"};

const Comparison kPlainComparison{"no warnings", RRunTest::csvText(kPlain), 0, 3,
                                  {2},           RRunTest::formulas(kPlain)};

std::vector<Comparison> comparisons() {
  return {
      kPlainComparison,
      {"predictors on very different scales",
       RRunTest::csvText(kBigScale),
       0,
       3,
       {2, 4},
       RRunTest::formulas(kBigScale),
       "0",
       "yes"},
      {"a model that does not converge",
       FaultData::csv(FaultData::nonConverging()),
       1,
       0,
       {3},
       kSlopeAgainstIntercept,
       "0",
       "yes"},
      {"a script that stops",
       RRunTest::csvText(kPlain),
       0,
       3,
       {2},
       {"NoSuchColumn + (1|Participant)", "(1|Participant)"},
       "3",
       "no"},
  };
}

// What a run leaves for the user: the runner's text and status and every
// text file of the comparison ("absent" for a file not written). The plots
// are left out: a PDF holds the time it was made.
using Outcome = std::map<std::string, std::string>;

const std::pair<LMMdata::Suffix, int> kTextFiles[] = {
    {LMMdata::Result, -1}, {LMMdata::Warning, -1}, {LMMdata::Summary, 1},
    {LMMdata::Summary, 2}, {LMMdata::Error, -1},   {LMMdata::Comparison, -1},
};

const LMMdata::Suffix kAllOutputs[] = {LMMdata::Output,  LMMdata::Result,    LMMdata::Warning,
                                       LMMdata::Summary, LMMdata::Linearity, LMMdata::Normality,
                                       LMMdata::Error,   LMMdata::Comparison};

Outcome outcomeOf(const std::string& text) {
  Outcome outcome{{"text", text},
                  {"status", std::to_string(LMMdata::GetLastErrorR())},
                  {"any warnings", LMMdata::m_AnyWarnings ? "yes" : "no"}};
  for (const auto& [kind, n] : kTextFiles) {
    const std::string path = LMMdata::printPath(kind, n);
    outcome[path] = TestFiles::exists(path) ? TestFiles::readFile(path) : "absent";
  }
  return outcome;
}

// Removes the file if it is there. Under Wine the end of the stand-in R is
// reported a moment before the stand-in lets go of the transcript it wrote,
// so on Windows a file still in use is waited for (ten seconds at most).
void removeFile(const std::string& path) {
#ifdef _WIN32
  std::error_code inUse;
  for (int round = 0; round < 1000 && !std::filesystem::remove(path, inUse) && inUse; ++round)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
#endif
  std::filesystem::remove(path);
}

// Leaves the script and removes everything a run writes, so that the next
// run of the same script starts from the same files.
void removeOutputs() {
  for (LMMdata::Suffix kind : kAllOutputs)
    for (int n : {-1, 1, 2}) removeFile(LMMdata::printPath(kind, n));
  LMMdata::m_AnyWarnings = false;
  LMMdata::m_LastErrorR = 0;
}

std::string transcript() { return TestFiles::readFile(LMMdata::printPath(LMMdata::Output, -1)); }

// A cold run's require(lme4) prints these; a prepared R loads lme4 quietly
// at start-up, so its transcript lacks them and otherwise holds the same
// lines.
bool isLoadingMessage(const std::string& line) {
  return line == "Loading required package: lme4" || line == "Loading required package: Matrix";
}

std::vector<std::string> withoutLoadingMessages(const std::string& text) {
  std::vector<std::string> kept;
  for (const std::string& line : RRunTest::lines(text))
    if (!isLoadingMessage(line)) kept.push_back(line);
  return kept;
}

// A kept R's next run of the same script takes the fits its first run made
// (rrun/r/fitcache.R) and says so, in the Comparison's notes and in the
// transcript; otherwise it gives the same files and texts.
const std::string kReuseLines[] = {
    "Model A: the fit made in comparison 1 was used; data, formula and options are the same.",
    "Model B: the fit made in comparison 1 was used; data, formula and options are the same."};

// The outcome and transcript lines without the reuse lines, each of which must be there.
Outcome withoutReuseNotes(Outcome outcome) {
  std::string& comparison = outcome.at(LMMdata::printPath(LMMdata::Comparison, -1));
  for (const std::string& line : kReuseLines) {
    const std::size_t at = comparison.find("\n" + line + "\n");
    EXPECT_NE(at, std::string::npos) << comparison;
    if (at != std::string::npos) comparison.erase(at - 1, line.size() + 2);
  }
  return outcome;
}

std::vector<std::string> withoutReuseLines(std::vector<std::string> lines) {
  for (const std::string& line : kReuseLines) {
    const auto at = std::find(lines.begin(), lines.end(), line);
    EXPECT_NE(at, lines.end()) << line;
    if (at != lines.end()) lines.erase(at);
  }
  return lines;
}

bool ranCold(const std::string& text) {
  return text.find("Loading required package: lme4") != std::string::npos;
}

#ifdef _WIN32
void killAndWaitForEnd(int pid) {
  const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  ASSERT_NE(process, nullptr);
  EXPECT_TRUE(TerminateProcess(process, 9));
  EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
  CloseHandle(process);
}
#else
void killAndWaitForEnd(int pid) {
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
}
#endif

// The search path after the runner put the R folder's bin in front once.
std::string pathWithRBinBefore(const std::string& path) {
#ifdef _WIN32
  return LMMdata::m_RDirectory + "\\bin;" + path;
#else
  return LMMdata::m_RDirectory + "/bin:" + path;
#endif
}

class PreparedRRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_Dir = m_User->dir();
  }

  // Writes the data in its own folder, classifies it, writes the script.
  void prepareComparison(const Comparison& c, const std::string& rFolder = RRunTest::kRFolder) {
    const std::string folder = m_Dir + "/" + c.what;
    std::filesystem::create_directories(folder);
    TestFiles::resetDataStore();
    TestFiles::writeFile(folder + "/data.csv", c.csv);
    LMMdata::read(folder + "/data.csv");
    const std::size_t n = LMMdata::m_ColumnTitleVec.size();
    std::vector<bool> continuous(n, false);
    for (unsigned i : c.covariates) continuous.at(i) = true;
    ASSERT_TRUE(LMMdata::Classified(c.participant, c.response, std::vector<bool>(n, false), continuous));
    LMMdata::m_WorkOffline = true;
    LMMdata::m_CreateUserLibrary = false;
    LMMdata::write(c.formulas);
    ASSERT_TRUE(LMMdata::m_LastInputWritten);
    LMMdata::m_RDirectory = rFolder;
  }

  // The cold run's outcome and transcript; the outputs are then removed.
  Outcome coldRun() {
    const Outcome outcome = outcomeOf(LMMdata::RunR());
    m_ColdTranscript = transcript();
    EXPECT_TRUE(ranCold(m_ColdTranscript)) << m_ColdTranscript;
    removeOutputs();
    return outcome;
  }

  // The runner given this prepared R; PATH gets the R folder's bin in front
  // once, as in every run.
  Outcome runWith(PreparedR* prepared) {
    const std::string pathBefore = std::getenv("PATH");
    const Outcome outcome = outcomeOf(LMMdata::RunR(prepared));
    EXPECT_EQ(std::string(std::getenv("PATH")), pathWithRBinBefore(pathBefore));
    return outcome;
  }

  std::string m_Dir;
  std::string m_ColdTranscript;
  std::unique_ptr<RRunTest::UserEnvironment> m_User;
};

TEST_F(PreparedRRunTest, GivesTheFilesAndTextsOfAColdRun) {
  for (const Comparison& c : comparisons()) {
    SCOPED_TRACE(c.what);
    prepareComparison(c);
    const Outcome cold = coldRun();
    EXPECT_EQ(cold.at("status"), c.status);
    EXPECT_EQ(cold.at("any warnings"), c.anyWarnings);
    // Warmed up by the program's own small comparison, as the window starts it.
    auto prepared = PreparedR::start(RRunTest::kRFolder, PreparedRSettings::fromStore(), KeptRLimits(),
                                     PreparedRWarmUp::code());
    ASSERT_TRUE(prepared);

    // The second run is the kept R's next comparison.
    const bool kept = cold.at("status") == std::to_string(LMMdata::RanToEnd);
    for (const int run : {1, 2}) {
      SCOPED_TRACE(run);
      const Outcome outcome = runWith(prepared.get());
      EXPECT_EQ(run == 1 ? outcome : withoutReuseNotes(outcome), cold);
      EXPECT_EQ(prepared->alive(), kept);
      EXPECT_FALSE(ranCold(transcript())) << transcript();
      const std::vector<std::string> lines = withoutLoadingMessages(transcript());
      EXPECT_EQ(run == 1 ? lines : withoutReuseLines(lines), withoutLoadingMessages(m_ColdTranscript));
      if (!kept) break;
      removeOutputs();
    }
  }
}

TEST_F(PreparedRRunTest, UnusablePreparedRFallsBackToAColdRun) {
  struct Case {
    const char* what;
    std::function<void(PreparedR&)> spoil;
    KeptRLimits limits = KeptRLimits();
  };
  const std::string spare = m_Dir + "/spare.R";
  TestFiles::writeFile(spare, "x <- 1\n");
  const auto runSpare = [&](PreparedR& r) { EXPECT_EQ(r.run(spare, m_Dir + "/spare.Rout"), 0); };
  const Case cases[] = {
      {"killed", [](PreparedR& r) { killAndWaitForEnd(r.pid()); }},
      {"killed after a comparison",
       [&](PreparedR& r) {
         runSpare(r);
         killAndWaitForEnd(r.pid());
       }},
      {"worn out by its limit", runSpare, KeptRLimits{1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prepareComparison(kPlainComparison);
    const Outcome cold = coldRun();
    auto prepared = PreparedR::start(RRunTest::kRFolder, PreparedRSettings::fromStore(), c.limits);
    ASSERT_TRUE(prepared);
    c.spoil(*prepared);

    EXPECT_EQ(runWith(prepared.get()), cold);
    EXPECT_TRUE(ranCold(transcript())) << transcript();
  }
}

TEST_F(PreparedRRunTest, NoPreparedRIsAColdRun) {
  prepareComparison(kPlainComparison);
  const Outcome cold = coldRun();
  EXPECT_EQ(runWith(nullptr), cold);
  EXPECT_TRUE(ranCold(transcript()));
}

TEST_F(PreparedRRunTest, PreparedRForOtherSettingsIsNotUsed) {
  const std::string otherR = m_Dir + "/R-elsewhere";
#ifdef _WIN32
  // A link needs an administrator's right on Windows: a copy of the stand-in.
  std::filesystem::create_directories(Platform::filePath(otherR + "/bin/x64"));
  std::filesystem::copy_file(Platform::filePath(Platform::rProgram(RRunTest::kRFolder)),
                             Platform::filePath(Platform::rProgram(otherR)));
#else
  std::filesystem::create_directory_symlink(RRunTest::kRFolder, otherR);
#endif
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"another R folder", [&] { LMMdata::m_RDirectory = otherR; }},
      {"Work Offline unticked", [] { LMMdata::m_WorkOffline = false; }},
      {"create the user library ticked", [] { LMMdata::m_CreateUserLibrary = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prepareComparison(kPlainComparison);
    auto prepared = PreparedR::start(RRunTest::kRFolder, PreparedRSettings::fromStore());
    ASSERT_TRUE(prepared);
    // Changed in the window before the press, which writes the script anew.
    c.change();
    LMMdata::write(kPlainComparison.formulas);
    const Outcome cold = coldRun();

    EXPECT_EQ(runWith(prepared.get()), cold);
    EXPECT_TRUE(ranCold(transcript())) << transcript();
    EXPECT_TRUE(prepared->alive());
  }
}

TEST_F(PreparedRRunTest, SettingsTextFollowsTheStore) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"R folder", [] { LMMdata::m_RDirectory = "/opt/R"; }},
      {"Work Offline", [] { LMMdata::m_WorkOffline = !LMMdata::m_WorkOffline; }},
      {"create the user library", [] { LMMdata::m_CreateUserLibrary = !LMMdata::m_CreateUserLibrary; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFiles::resetDataStore();
    LMMdata::m_RDirectory = RRunTest::kRFolder;
    const std::string before = PreparedRSettings::fromStore();
    EXPECT_EQ(PreparedRSettings::fromStore(), before);
    c.change();
    EXPECT_NE(PreparedRSettings::fromStore(), before);
  }
}

// Started from an R that cannot find lme4, the prepared R warns at start-up
// that it could not attach it; the script then stops with its reason as in a
// cold run.
TEST_F(PreparedRRunTest, RWithoutLme4StopsWithTheSameReason) {
  const std::string rFolder = FaultR::makeRWithoutLme4(m_Dir + "/R-without-lme4");
  prepareComparison(kPlainComparison, rFolder);
  const Outcome cold = outcomeOf(LMMdata::RunR());
  ASSERT_EQ(cold.at("status"), "3");
  removeOutputs();
  auto prepared = PreparedR::start(rFolder, PreparedRSettings::fromStore());
  ASSERT_TRUE(prepared);

  EXPECT_EQ(runWith(prepared.get()), cold);
  EXPECT_FALSE(prepared->alive());
}

}  // namespace
