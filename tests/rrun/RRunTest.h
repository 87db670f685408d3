#pragma once
// Shared by the R-side tests: small deterministic data sets, a data store
// classified from them, environment guards, and R's own anova of the same
// two models for comparison.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/LMMdata.h"
#include "data/RName.h"
#include "platform/Platform.h"
#include "support/TestFiles.h"

namespace RRunTest {

#ifdef _WIN32
// The stand-in R of the Windows tests (tests/windows): its Rterm.exe runs
// the Linux R under Wine.
inline const std::string kRFolder = PELVOX_STANDIN_R_FOLDER;
#else
inline const std::string kRFolder = "/usr/lib/R";
#endif

// Sets an environment variable (or removes it) and restores it afterwards.
class EnvGuard {
 public:
  EnvGuard(const char* name, const std::optional<std::string>& value) : m_Name(name) {
    if (const char* old = std::getenv(name)) m_Old = old;
    Platform::setEnvironment(name, value);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  ~EnvGuard() { Platform::setEnvironment(m_Name, m_Old); }

 private:
  const char* m_Name;
  std::optional<std::string> m_Old;
};

// A test's own temporary folder as the user's home and configuration folder
// (so no stored R location or setting of the machine is seen or changed),
// with the search path put back afterwards. The folder goes with it.
class UserEnvironment {
 public:
  UserEnvironment()
      : m_Dir(TestFiles::makeTempDir()),
        m_Home("HOME", m_Dir),
        m_Config("XDG_CONFIG_HOME", m_Dir + "/config"),
        m_Cache("XDG_CACHE_HOME", m_Dir + "/cache"),
        m_Path("PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") {}
  UserEnvironment(const UserEnvironment&) = delete;
  UserEnvironment& operator=(const UserEnvironment&) = delete;
  ~UserEnvironment() { TestFiles::removeAll(m_Dir); }

  const std::string& dir() const { return m_Dir; }

 private:
  std::string m_Dir;
  EnvGuard m_Home, m_Config, m_Cache, m_Path;
};

// Columns in this order: participant, a two-level factor, a covariate, the
// response and, when a fifth title is given, a covariate on a scale a
// million times larger (lme4 warns about it).
struct DataSet {
  std::vector<std::string> titles;
  std::string separator = ",";
};

// A deterministic pseudo-random value in [-1, 1).
inline double noise(unsigned& state) {
  state = state * 1103515245u + 12345u;
  return static_cast<double>((state >> 8) % 20000) / 10000.0 - 1.0;
}

// 12 participants with 8 observations each.
inline std::string csvText(const DataSet& data) {
  std::ostringstream text;
  for (std::size_t i = 0; i < data.titles.size(); ++i) text << (i ? data.separator : "") << data.titles[i];
  text << "\n" << std::fixed << std::setprecision(3);
  unsigned state = 20260u;
  for (int p = 1; p <= 12; ++p) {
    const double participantEffect = 40.0 * noise(state);
    for (int j = 0; j < 8; ++j) {
      const bool second = j % 2 == 1;
      const double covariate = ((j * 5 + p) % 8) + 0.25 * p;
      const double response =
          500.0 + participantEffect + (second ? 25.0 : 0.0) + 6.0 * covariate + 30.0 * noise(state);
      const std::string& s = data.separator;
      text << "p" << p << s << (second ? "b" : "a") << s << covariate << s << response;
      if (data.titles.size() > 4) text << s << covariate * 1.0e6 + 1.0e5 * noise(state);
      text << "\n";
    }
  }
  return text.str();
}

// Writes the data file, reads its header and classifies the columns.
inline void prepareStore(const std::string& dataPath, const DataSet& data) {
  TestFiles::resetDataStore();
  TestFiles::writeFile(dataPath, csvText(data));
  LMMdata::read(dataPath);
  const std::size_t n = data.titles.size();
  std::vector<bool> random(n, false);
  std::vector<bool> continuous(n, false);
  continuous[2] = true;
  if (n > 4) continuous[4] = true;
  ASSERT_TRUE(LMMdata::Classified(0, 3, random, continuous));
  LMMdata::m_WorkOffline = true;
  LMMdata::m_CreateUserLibrary = false;
}

// Formula pieces as the Model Creation window renders them.
inline std::string code(const DataSet& data, int i) { return RName::code(data.titles.at(i)); }
inline std::vector<std::string> formulas(const DataSet& data) {
  const std::string group = "(1|" + code(data, 0) + ")";
  const std::string extra = data.titles.size() > 4 ? code(data, 4) : code(data, 2);
  return {code(data, 1) + " + " + extra + " + " + group, extra + " + " + group};
}

inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What R prints for `code`, run as the script `name`.R in `folder` (its
// output in `name`.out); R is expected to end with success.
inline std::string rPrints(const std::string& code, const std::string& folder,
                           const std::string& name = "reference") {
  const std::string script = folder + "/" + name + ".R";
  const std::string out = folder + "/" + name + ".out";
#ifdef _WIN32
  // Rterm.exe (through the stand-in) is the only R a Windows program can
  // start; the output goes to its own file, away from the transcript.
  TestFiles::writeFile(
      script, "sink(\"" + RName::escapeString(Platform::pathForR(out)) + "\")\n" + code + "\nsink()\n");
  EXPECT_EQ(Platform::runR(kRFolder, script, folder + "/" + name + ".Rout"), 0) << code;
#else
  TestFiles::writeFile(script, code);
  const std::string command =
      "Rscript --vanilla " + shellQuoted(script) + " > " + shellQuoted(out) + " 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << code;
#endif
  return TestFiles::readFile(out);
}

// R's own likelihood-ratio test of the same two models, with the columns
// taken by position, printed as the script prints its result line.
inline std::string referenceResult(const std::string& dataPath, const DataSet& data,
                                   const std::string& folder) {
  const bool big = data.titles.size() > 4;
  std::ostringstream r;
  r << "d <- read.csv(\"" << RName::escapeString(Platform::pathForR(dataPath)) << "\", sep = \""
    << data.separator << "\", check.names = FALSE)\n"
    << "names(d) <- paste0(\"v\", seq_along(d))\n"
    << "d$v2 <- as.factor(d$v2)\n"
    << "suppressMessages(library(lme4))\n"
    << "a <- suppressWarnings(lmer(v4 ~ v2 + " << (big ? "v5" : "v3")
    << " + (1|v1), data = d, REML = FALSE))\n"
    << "b <- suppressWarnings(lmer(v4 ~ " << (big ? "v5" : "v3") << " + (1|v1), data = d, REML = FALSE))\n"
    << "t <- anova(a, b)\n"
    << "cat(t[2, \"Df\"], t[2, \"Chisq\"], t[2, \"Pr(>Chisq)\"], sep = \",\")\n"
    << "cat(\"\\n\")\n";
  return rPrints(r.str(), folder);
}

// A number as a spreadsheet writes it: four decimals, with a decimal comma
// where the file uses one.
inline std::string numberText(double value, bool decimalComma) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(4) << value;
  std::string s = text.str();
  if (decimalComma) s.replace(s.find('.'), 1, ",");
  return s;
}

// The lines of a text file.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

}  // namespace RRunTest
