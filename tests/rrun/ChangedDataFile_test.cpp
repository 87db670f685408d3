// A comparison script run again, by the real R, after its data file was
// changed in a spreadsheet: a change to the columns stops the script with a
// reason that names it; a file written again in another form of the same
// columns gives the same result as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "support/TestFiles.h"

namespace {

// The columns of a sleep study with a covariate that has nothing to do with
// the response: reaction time, days of sleep deprivation, subject, noise.
struct Observation {
  double reaction;
  int days;
  std::string subject;
  double noise;
};

std::vector<Observation> observations() {
  std::vector<Observation> rows;
  unsigned state = 31337u;
  for (int s = 1; s <= 12; ++s) {
    const double subjectEffect = 30.0 * RRunTest::noise(state);
    for (int day = 0; day < 10; ++day) {
      const double noise = 50.0 + 10.0 * RRunTest::noise(state);
      rows.push_back({250.0 + subjectEffect + 10.5 * day + 20.0 * RRunTest::noise(state), day,
                      "s" + std::to_string(s), noise});
    }
  }
  return rows;
}

// How the file is written: the columns in the given order (by their place in
// kTitles, -1 for a column "id" of row numbers), under these titles.
struct Layout {
  std::vector<int> order{0, 1, 2, 3};
  std::vector<std::string> titles{"Reaction", "Days", "Subject", "noise"};
  std::string separator = ",";
  bool decimalComma = false;
  bool quotedTitles = false;
  std::string prefix;  // bytes before the first line
  std::string lineEnd = "\n";
};

std::string field(const Observation& row, int column, int rowNumber, bool decimalComma) {
  switch (column) {
    case 0:
      return RRunTest::numberText(row.reaction, decimalComma);
    case 1:
      return std::to_string(row.days);
    case 2:
      return row.subject;
    case 3:
      return RRunTest::numberText(row.noise, decimalComma);
    default:
      return std::to_string(rowNumber);
  }
}

std::string fileText(const Layout& layout) {
  std::string text = layout.prefix;
  for (std::size_t i = 0; i < layout.order.size(); ++i) {
    const int column = layout.order[i];
    const std::string title = column < 0 ? "id" : layout.titles.at(static_cast<std::size_t>(column));
    text += (i ? layout.separator : "") + (layout.quotedTitles ? "\"" + title + "\"" : title);
  }
  text += layout.lineEnd;
  int rowNumber = 0;
  for (const Observation& row : observations()) {
    ++rowNumber;
    for (std::size_t i = 0; i < layout.order.size(); ++i)
      text += (i ? layout.separator : "") + field(row, layout.order[i], rowNumber, layout.decimalComma);
    text += layout.lineEnd;
  }
  return text;
}

class ChangedDataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_DataPath = m_User->dir() + "/sleep.csv";
    TestFiles::resetDataStore();
    TestFiles::writeFile(m_DataPath, fileText(Layout{}));
    LMMdata::read(m_DataPath);
    ASSERT_TRUE(LMMdata::Classified(2, 0, {false, false, false, false}, {false, true, false, true}));
    LMMdata::m_WorkOffline = true;
    LMMdata::m_CreateUserLibrary = false;
    LMMdata::m_RDirectory = RRunTest::kRFolder;
    LMMdata::write({"Days + noise + (1|Subject)", "noise + (1|Subject)"});
    ASSERT_TRUE(LMMdata::m_LastInputWritten);
  }

  // Runs the comparison's script again on the file as it is now.
  void runAgain() {
    std::remove(LMMdata::printPath(LMMdata::Result, -1).c_str());
    std::remove(LMMdata::printPath(LMMdata::Error, -1).c_str());
    LMMdata::RunR();
  }

  std::string result() const { return TestFiles::readFile(LMMdata::printPath(LMMdata::Result, -1)); }

  // lme4's own test of Days, fitted directly to the columns by their names.
  std::string referenceResult() const {
    std::ostringstream r;
    r << "d <- read.csv(\"" << RName::escapeString(Platform::pathForR(m_DataPath)) << "\")\n"
      << "suppressMessages(library(lme4))\n"
      << "a <- lmer(Reaction ~ Days + noise + (1|Subject), data = d, REML = FALSE)\n"
      << "b <- lmer(Reaction ~ noise + (1|Subject), data = d, REML = FALSE)\n"
      << "t <- anova(a, b)\n"
      << "cat(t[2, \"Df\"], t[2, \"Chisq\"], t[2, \"Pr(>Chisq)\"], sep = \",\")\n"
      << "cat(\"\\n\")\n";
    return RRunTest::rPrints(r.str(), m_User->dir());
  }

  std::unique_ptr<RRunTest::UserEnvironment> m_User;
  std::string m_DataPath;
};

const char* const kChooseAgain =
    " Choose the file again in Pelvox to compare with its columns as they are now.";

TEST_F(ChangedDataFileTest, AChangedColumnStopsTheScriptNamingIt) {
  struct Case {
    const char* change;
    Layout layout;
    std::string reason;
  };
  Layout moved;
  moved.order = {0, 3, 1, 2};
  Layout addedInFront;
  addedInFront.order = {-1, 0, 1, 2, 3};
  Layout removed;
  removed.order = {0, 1, 2};
  Layout renamed;
  renamed.titles = {"Reaction", "Days", "Subject", "loudness"};
  Layout semicolons;
  semicolons.separator = ";";
  semicolons.decimalComma = true;
  const std::vector<Case> cases = {
      {"column moved", moved,
       "Column 2 of the data file is now 'noise'; this script was written for 'Days'."},
      {"column added in front", addedInFront,
       "Column 1 of the data file is now 'id'; this script was written for 'Reaction'."},
      {"column removed", removed,
       "The data file now ends after column 3; this script was written for 4 columns, column 4 being "
       "'noise'."},
      {"column renamed", renamed,
       "Column 4 of the data file is now 'loudness'; this script was written for 'noise'."},
      {"separator changed", semicolons,
       "The fields of the data file are now separated by ';'; this script was written for ','."}};
  for (const Case& c : cases) {
    TestFiles::writeFile(m_DataPath, fileText(c.layout));
    runAgain();
    EXPECT_EQ(LMMdata::GetLastErrorR(), LMMdata::ScriptStopped) << c.change;
    EXPECT_EQ(LMMdata::ReadError(), c.reason + kChooseAgain) << c.change;
    EXPECT_EQ(result(), "") << c.change;
  }
}

TEST_F(ChangedDataFileTest, TheSameColumnsWrittenAnotherWayGiveTheSameResult) {
  runAgain();
  ASSERT_EQ(LMMdata::GetLastErrorR(), LMMdata::RanToEnd) << LMMdata::ReadError();
  const std::string before = result();
  EXPECT_EQ(before, referenceResult());
  Layout spreadsheet;
  spreadsheet.quotedTitles = true;
  spreadsheet.prefix = "\xEF\xBB\xBF";
  spreadsheet.lineEnd = "\r\n";
  TestFiles::writeFile(m_DataPath, fileText(spreadsheet));
  runAgain();
  ASSERT_EQ(LMMdata::GetLastErrorR(), LMMdata::RanToEnd) << LMMdata::ReadError();
  EXPECT_EQ(result(), before);
}

}  // namespace
