/*
 * Checks the text form of a saved model comparison: that it reads back unchanged, that damaged or
 * foreign text is refused with a reason, that changed column titles are explained, and that file
 * names map to data files and back. One sample comparison, with titles that are awkward to store,
 * serves the first three. The refusal cases are made by editing its written text, so they depend
 * on the exact words and line order that format() produces.
 */
#include "data/ComparisonChoices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Role = ComparisonChoices::Role;
using Structure = ComparisonChoices::RandomStructure;

// A counts comparison on a ";" export whose titles hold a space, a quote, a
// tab and a backslash: a covariate slope by subject against a random
// intercept, the interaction in model A only, a trials column unused.
ComparisonChoices countsComparison() {
  // The tab and the backslash matter most: tabs separate the fields of a written line and a
  // backslash starts an escape, so both have to be escaped in titles.
  ComparisonChoices choices;
  choices.dataFile = "Données 2026.csv";
  choices.titles = {"errors", "subject", "\"item\"", "cond", "age\tyears", "dir\\side"};
  // Roles go by position: roles[i] belongs to titles[i], so the two lists must keep the same
  // length and order.
  choices.roles = {Role::Response, Role::Participant, Role::OtherRandom,
                   Role::Factor,   Role::Covariate,   Role::Factor};
  choices.kind = ResponseKind::NegativeBinomialCount;
  choices.smallSampleTest = true;
  choices.bootstrapSimulations = 250;
  // Each inner list is one term. A single title is a main effect, and two titles together are
  // their interaction.
  choices.models[0].fixed = {{"cond"}, {"age\tyears"}, {"cond", "age\tyears"}};
  choices.models[0].random = {{"subject", Structure::UncorrelatedSlopes, {{"age\tyears"}}},
                              {"\"item\"", Structure::Intercept, {}}};
  choices.models[1].fixed = {{"cond"}, {"age\tyears"}};
  // The two models differ in their random parts as well, so a reader that mixed up A and B would
  // be noticed.
  choices.models[1].random = {{"subject", Structure::Intercept, {}},
                              {"\"item\"", Structure::CorrelatedSlopes, {}}};
  return choices;
}

// Compares field by field. A field added to the choices has to be added here too, or losing it in
// the file would go unnoticed.
bool sameChoices(const ComparisonChoices& a, const ComparisonChoices& b) {
  if (a.dataFile != b.dataFile || a.titles != b.titles || a.roles != b.roles || a.kind != b.kind ||
      a.link != b.link || a.trials != b.trials || a.smallSampleTest != b.smallSampleTest ||
      a.bootstrapSimulations != b.bootstrapSimulations)
    return false;
  for (std::size_t m = 0; m < 2; ++m) {
    // The sizes are compared first because the loop below indexes both lists with the same r.
    if (a.models[m].fixed != b.models[m].fixed || a.models[m].random.size() != b.models[m].random.size())
      return false;
    for (std::size_t r = 0; r < a.models[m].random.size(); ++r) {
      const auto& x = a.models[m].random[r];
      const auto& y = b.models[m].random[r];
      if (x.factor != y.factor || x.structure != y.structure || x.slopes != y.slopes) return false;
    }
  }
  return true;
}

// Changes only the first match. If the text is not found the test fails at once, since an edit
// that changed nothing would leave a valid file.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // The ASSERT macros cannot be used in a function that returns a value, so the check is an EXPECT
  // and the next line guards the replacement.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ComparisonChoices, WhatIsWrittenReadsBackTheSame) {
  // A second sample for what the first leaves at its defaults: a link, a trials column whose title
  // needs escaping, and a model with no fixed terms.
  ComparisonChoices trials = countsComparison();
  trials.kind = ResponseKind::SuccessesOfTrials;
  trials.link = ResponseKind::Probit;
  trials.trials = "dir\\side";
  trials.models[0].fixed = {{"cond"}};
  trials.models[1].fixed = {};
  for (const ComparisonChoices& written : {countsComparison(), trials}) {
    const std::string text = written.format();
    EXPECT_EQ(text.rfind(ComparisonChoices::kVersionLine + "\n", 0), 0u);
    const ParsedChoices read = ComparisonChoices::parse(text);
    // The value is dereferenced on the next line, so a failed parse has to end the test here.
    ASSERT_TRUE(read.choices) << read.problem;
    EXPECT_TRUE(sameChoices(*read.choices, written)) << text;
  }
  // As an editor on Windows saves it: a byte-order mark and CR LF.
  std::string windows = "\xEF\xBB\xBF";
  // Each line feed becomes CR LF and every other character is copied, so only the mark and the
  // line ends differ from the written text.
  for (char c : countsComparison().format()) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const ParsedChoices read = ComparisonChoices::parse(windows);
  ASSERT_TRUE(read.choices) << read.problem;
  EXPECT_TRUE(sameChoices(*read.choices, countsComparison()));
}

TEST(ComparisonChoices, DamagedOrForeignFilesAreRefusedWithTheirReason) {
  const std::string good = countsComparison().format();
  struct Case {
    const char* what;
    std::string text;
    const char* reason;  // a part of the problem
  };
  const Case cases[] = {
      {"an empty file", "", "not a comparison choices file"},
      {"a data file", "errors;subject;cond\n1;2;3\n", "not a comparison choices file"},
      {"a script", "# Pelvox comparison script\nlibrary(lme4)\n", "not a comparison choices file"},
      {"a newer version", replaced(good, "choices 1", "choices 2"), "newer version of Pelvox"},
      {"cut short in a line", good.substr(0, good.size() / 2), "The file is damaged"},
      {"cut short after a line", good.substr(0, good.find("fixed")), "ends before its last line"},
      {"without its end", replaced(good, "end\n", ""), "ends before its last line"},
      {"an unknown line", replaced(good, "link\tlogit", "colour\tred"), "line 10 cannot be read"},
      {"an unknown role", replaced(good, "cond\tfactor", "cond\tweight"), "\"weight\" is not a role"},
      {"a column twice", replaced(good, "cond\tfactor", "errors\tfactor"), "listed twice"},
      {"no response", replaced(good, "errors\tresponse", "errors\tfactor"), "exactly one response"},
      {"an unknown kind", replaced(good, "Count (negative binomial)", "Count (Weibull)"),
       "does not name a kind"},
      {"a term of no column", replaced(good, "fixed\tA\tcond\n", "fixed\tA\tcolour\n"),
       "\"colour\" is not a fixed column"},
      {"the response as a term", replaced(good, "fixed\tA\tcond\n", "fixed\tA\terrors\n"),
       "\"errors\" is not a fixed column"},
      {"a third model", replaced(good, "fixed\tA\tcond\n", "fixed\tC\tcond\n"), "model A or B"},
      {"a fixed factor as random", replaced(good, "random\tB\tsubject", "random\tB\tcond"),
       "not a random factor"},
      {"a slope before its factor", replaced(good, "random\tA\tsubject\tuncorrelated slopes\n", ""),
       "no random line before"},
      {"a bad escape", replaced(good, "dir\\\\side", "dir\\side"), "backslash"},
      {"a number that is not", replaced(good, "simulations\t250", "simulations\tmany"),
       "number of simulations"},
      {"trials for a count", replaced(good, "small-sample", "trials\tdir\\\\side\nsmall-sample"),
       "trials column for a kind without trials"},
  };
  for (const Case& c : cases) {
    const ParsedChoices read = ComparisonChoices::parse(c.text);
    EXPECT_FALSE(read.choices) << c.what;
    // Only a part of the message is compared, and the full message is shown when that part is
    // missing.
    EXPECT_NE(read.problem.find(c.reason), std::string::npos) << c.what << ": " << read.problem;
  }
}

TEST(ComparisonChoices, SaysHowTheTitlesOfTheDataFileChanged) {
  const ComparisonChoices choices = countsComparison();
  // The same titles in the same order are the only case here without a problem, which is shown by
  // an empty text.
  EXPECT_EQ(choices.titlesProblem(choices.titles), "");
  struct Case {
    std::vector<std::string> now;
    std::vector<const char*> parts;
  };
  // A renamed column is reported as one lost and one new, a dropped column only as lost. When the
  // titles are the same but two have changed places, the message speaks of the order.
  const Case cases[] = {
      {{"errors", "participant", "\"item\"", "cond", "age\tyears", "dir\\side"},
       {"have changed", "No longer in the file: \"subject\"", "New in the file: \"participant\""}},
      {{"errors", "subject", "\"item\"", "cond", "age\tyears"}, {"No longer in the file: \"dir\\side\""}},
      {{"subject", "errors", "\"item\"", "cond", "age\tyears", "dir\\side"}, {"another order"}},
  };
  for (const Case& c : cases) {
    const std::string problem = choices.titlesProblem(c.now);
    for (const char* part : c.parts) EXPECT_NE(problem.find(part), std::string::npos) << problem;
  }
}

TEST(ComparisonChoices, TheFileIsNamedAfterTheDataFileAndTheComparison) {
  // The name is the data file's full name, then the comparison's number, then the ending, so
  // several comparisons of one file can lie side by side.
  EXPECT_EQ(ComparisonChoices::pathFor("/data/rt.csv", 3), "/data/rt.csv.3.Choices");
  struct Case {
    const char* path;
    const char* dataPath;
  };
  // Only the number and the ending are taken off, so a space, another dot or é's like stay in the
  // data path. The number must be there and be all digits, and something must be left before it:
  // .3.Choices gives an empty path.
  const Case cases[] = {{"/data/rt.csv.3.Choices", "/data/rt.csv"},
                        {"C:\\Users\\Zoë\\rt 1.csv.12.Choices", "C:\\Users\\Zoë\\rt 1.csv"},
                        {"/data/rt.csv.Choices", ""},
                        {"/data/rt.csv.3.R", ""},
                        {"/data/rt.csv.x3.Choices", ""},
                        {".3.Choices", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(ComparisonChoices::dataPathOf(c.path), c.dataPath) << c.path;
    // The two functions must agree: a path is a choices path exactly when a data path can be taken
    // from it.
    EXPECT_EQ(ComparisonChoices::isChoicesPath(c.path), std::string(c.dataPath) != "") << c.path;
  }
}

}  // namespace
