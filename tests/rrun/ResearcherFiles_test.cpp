// Data files as spreadsheets and statistics programs write them, run through
// the real R and lme4: each must give the likelihood-ratio test that lme4
// gives on the same numbers read from a plain file, or stop with a clear
// reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>
#include <utility>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "data/RName.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::EnvGuard;

// One observation: participant, condition, covariate, response.
struct Row {
  std::string participant;
  std::string condition;
  double covariate;
  double response;
};

std::vector<Row> observations() {
  std::vector<Row> rows;
  unsigned state = 4711u;
  for (int p = 1; p <= 12; ++p) {
    const double participantEffect = 40.0 * RRunTest::noise(state);
    for (int j = 0; j < 8; ++j) {
      const bool second = j % 2 == 1;
      const double covariate = ((j * 3 + p) % 8) + 0.125 * p;
      const double response =
          480.0 + participantEffect + (second ? 20.0 : 0.0) + 7.5 * covariate + 25.0 * RRunTest::noise(state);
      rows.push_back({"p" + std::to_string(p), second ? "b" : "a", covariate, response});
    }
  }
  return rows;
}

// How a tool writes the file.
struct Format {
  Format(std::string firstLine, std::string fieldSeparator = ",", bool commas = false, bool quoted = false)
      : header(std::move(firstLine)),
        separator(std::move(fieldSeparator)),
        decimalComma(commas),
        quoteText(quoted) {}

  std::string header;  // the first line's bytes, without its line end
  std::string separator;
  bool decimalComma;
  bool quoteText;
  std::string lineEnd = "\n";
  std::string prefix;  // bytes before the header (a byte-order mark)
};

std::string fileText(const Format& f) {
  const auto text = [&f](const std::string& value) { return f.quoteText ? "\"" + value + "\"" : value; };
  std::string out = f.prefix + f.header + f.lineEnd;
  for (const Row& r : observations())
    out += text(r.participant) + f.separator + text(r.condition) + f.separator +
           RRunTest::numberText(r.covariate, f.decimalComma) + f.separator +
           RRunTest::numberText(r.response, f.decimalComma) + f.lineEnd;
  return out;
}

// lme4's own test of the same two models on the same numbers, read from a
// plain file with plain names.
std::string referenceResult(const std::string& folder) {
  const std::string plain = folder + "/reference.csv";
  TestFiles::writeFile(plain, fileText({"v1,v2,v3,v4"}));
  return RRunTest::rPrints("d <- read.csv(\"" + RName::escapeString(plain) +
                               "\")\n"
                               "d$v2 <- as.factor(d$v2)\n"
                               "suppressMessages(library(lme4))\n"
                               "a <- lmer(v4 ~ v2 + v3 + (1|v1), data = d, REML = FALSE)\n"
                               "b <- lmer(v4 ~ v3 + (1|v1), data = d, REML = FALSE)\n"
                               "t <- anova(a, b)\n"
                               "cat(t[2, \"Df\"], t[2, \"Chisq\"], t[2, \"Pr(>Chisq)\"], sep = \",\")\n"
                               "cat(\"\\n\")\n",
                           folder);
}

class ResearcherFiles : public testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_Dir = m_User->dir();
    m_Reference = referenceResult(m_Dir);
    ASSERT_EQ(std::count(m_Reference.begin(), m_Reference.end(), ','), 2) << m_Reference;
  }

  // Writes the file, reads its header, classifies the columns as the user
  // would (participant, condition, covariate, response) and runs the models
  // condition + covariate against covariate alone, as the window renders them.
  void compare(const std::string& dataPath, const std::string& content) {
    TestFiles::resetDataStore();
    TestFiles::writeFile(dataPath, content);
    LMMdata::read(dataPath);
    // The last three columns are condition, covariate and response.
    const std::size_t n = LMMdata::m_ColumnTitleVec.size();
    ASSERT_GE(n, 4u);
    std::vector<bool> covariate(n, false);
    covariate[n - 2] = true;
    ASSERT_TRUE(LMMdata::Classified(0, static_cast<unsigned>(n - 1), std::vector<bool>(n, false), covariate));
    LMMdata::m_WorkOffline = true;
    const auto code = [](std::size_t i) { return RName::code(LMMdata::m_ColumnTitleVec.at(i)); };
    const std::string group = " + (1|" + code(0) + ")";
    LMMdata::write({code(n - 3) + " + " + code(n - 2) + group, code(n - 2) + group});
    ASSERT_TRUE(LMMdata::m_LastInputWritten);
    LMMdata::m_RDirectory = RRunTest::kRFolder;
    m_Report = LMMdata::RunR();
    EXPECT_EQ(TestFiles::readFile(dataPath), content);
  }

  std::string transcript() const { return TestFiles::readFile(LMMdata::printPath(LMMdata::Output, -1)); }

  void expectResultOfLme4() {
    EXPECT_EQ(LMMdata::GetLastErrorR(), 0) << transcript();
    EXPECT_EQ(TestFiles::readFile(LMMdata::printPath(LMMdata::Result, -1)), m_Reference) << transcript();
    for (int n : {1, 2})
      EXPECT_NE(TestFiles::readFile(LMMdata::printPath(LMMdata::Summary, n)).find("Number of obs: 96"),
                std::string::npos);
  }

  std::string m_Dir;
  std::string m_Reference;
  std::string m_Report;
  std::unique_ptr<RRunTest::UserEnvironment> m_User;
};

TEST_F(ResearcherFiles, ExportsGiveLme4sOwnTest) {
  struct Case {
    const char* what;
    Format format;
    std::vector<std::string> names;  // as the windows show them
  };
  Format european{"participant;cond;cov;y", ";", true};
  Format semicolonPoints{"participant;cond;cov;y", ";"};
  Format bom{"participant,cond,cov,y"};
  bom.prefix = "\xEF\xBB\xBF";
  bom.lineEnd = "\r\n";
  Format latin1{"Sujet;Modalit\xE9;Fr\xE9quence;R\xE9ponse", ";", true};
  Format tabs{"participant\tcond\tcov\ty", "\t"};
  Format writeCsv{"\"participant\",\"cond\",\"cov\",\"y\"", ",", false, true};
  Format innerQuote{"participant,cond\"A,cov,y"};
  Format quotedInnerQuote{"\"participant\",\"cond \"\"A\"\"\",\"cov\",\"y\"", ",", false, true};
  Format carriageReturn{"participant,cond\r,cov,y\r"};
  Format trailingSeparators{"participant;cond;cov;y", ";", true};
  trailingSeparators.lineEnd = ";\n";
  // Text copied from right-to-left languages can hold bidirectional controls
  // (here U+202E, U+2066 with U+2069, and U+202A), which R refuses in source.
  Format bidiControls{"\xE2\x80\xAEparticipant,cond\xE2\x80\xAE,co\xE2\x81\xA6v\xE2\x81\xA9,y\xE2\x80\xAA"};
  const Case cases[] = {
      {"semicolons and decimal commas", european, {"participant", "cond", "cov", "y"}},
      {"semicolons and decimal points", semicolonPoints, {"participant", "cond", "cov", "y"}},
      {"UTF-8 byte-order mark, CR LF", bom, {"participant", "cond", "cov", "y"}},
      {"Latin-1 titles", latin1, {"Sujet", "Modalit\xC3\xA9", "Fr\xC3\xA9quence", "R\xC3\xA9ponse"}},
      {"tab-separated", tabs, {"participant", "cond", "cov", "y"}},
      {"quoted titles and text", writeCsv, {"participant", "cond", "cov", "y"}},
      {"double quote inside a title", innerQuote, {"participant", "cond\"A", "cov", "y"}},
      {"quoted title with a doubled quote", quotedInnerQuote, {"participant", "cond \"A\"", "cov", "y"}},
      {"titles ending in a carriage return", carriageReturn, {"participant", "cond", "cov", "y"}},
      {"every line ends with a separator", trailingSeparators, {"participant", "cond", "cov", "y"}},
      {"bidirectional controls in every title",
       bidiControls,
       {"\xE2\x80\xAEparticipant", "cond\xE2\x80\xAE", "co\xE2\x81\xA6v\xE2\x81\xA9", "y\xE2\x80\xAA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = m_Dir + "/" + c.what;
    std::filesystem::create_directories(folder);
    compare(folder + "/data.csv", fileText(c.format));
    std::vector<std::string> names;
    for (const std::string& title : LMMdata::m_ColumnTitleVec) names.push_back(RName::columnName(title));
    EXPECT_EQ(names, c.names);
    expectResultOfLme4();
  }
}

// Pelvox splits at both "," and ";"; R only at the file's separator. When
// the two disagree on the number of columns, the script stops rather than
// fit columns other than the ones the user classified.
TEST_F(ResearcherFiles, TitleHoldingTheOtherSeparatorStopsTheRun) {
  Format f{"participant;cond;cov;y", ";", true};
  std::string content = fileText(f);
  content.replace(0, std::string("participant").size(), "participant,id");
  compare(m_Dir + "/data.csv", content);

  EXPECT_EQ(LMMdata::m_ColumnTitleVec.size(), 5u);
  EXPECT_EQ(LMMdata::GetLastErrorR(), 3);
  EXPECT_EQ(
      LMMdata::ReadError(),
      "Pelvox read 5 column titles in the first line of the data file, but R finds 3 fields in row 1 below "
      "it (fields separated by ','). A title may contain the other separator (a comma or a semicolon), or "
      "some rows have more or fewer fields than the first line.");
  EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Result, -1)));
}

TEST_F(ResearcherFiles, FolderNamesAreFileNamesAsTheyStand) {
  const char* folders[] = {"Study\\Session 1", "100% sure", "%d pages"};
  for (const char* name : folders) {
    SCOPED_TRACE(name);
    const std::string folder = m_Dir + "/" + name;
    std::filesystem::create_directories(folder);
    compare(folder + "/data.csv", fileText({"participant,cond,cov,y"}));
    expectResultOfLme4();
    for (const char* file :
         {"data.csv.1.R", "data.csv.1.Choices", "data.csv.1.Rout", "data.csv.1.Result",
          "data.csv.1.lmm.model_1.summary.txt", "data.csv.1.lmm.model_1.linearity.pdf",
          "data.csv.1.lmm.model_2.normality.pdf", "data.csv.1.Report.txt", "data.csv.1.Report.html",
          "data.csv.1.effect_1.png", "data.csv.1.lmm.model_2.normality.png"})
      EXPECT_TRUE(TestFiles::exists(folder + "/" + file)) << file;
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    EXPECT_EQ(count, 1u + 18u) << "the data file, its choices and the 17 outputs of a run without warnings "
                                  "(ten, the report's two files and five PNGs)";
  }
}

// pdf() cannot take a file name that is not UTF-8: the script says so before
// it reads anything, instead of failing at the first plot.
TEST_F(ResearcherFiles, FolderNameThatIsNotUtf8StopsTheRunAtOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names files in UTF-16, so every folder name has a UTF-8 form";
#endif
  const std::string folder = m_Dir + "/\xE9tude";
  std::filesystem::create_directories(folder);
  compare(folder + "/data.csv", fileText({"participant,cond,cov,y"}));

  EXPECT_EQ(LMMdata::GetLastErrorR(), 3);
  EXPECT_EQ(
      LMMdata::ReadError(),
      "The folder or name of the data file is not UTF-8 text, so R cannot name the plot files after it. "
      "Please rename the file or its folder and choose it again.");
  EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Summary, 1)));
  EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Result, -1)));
}

}  // namespace
