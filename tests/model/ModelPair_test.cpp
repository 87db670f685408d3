// A pair of models rendered as lme4's formulas: the Model Creation window's
// lines, the script's text (with the script's names for columns R cannot
// name in code), and formula text read back into the pair.
#include "model/ModelPair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/RName.h"
#include "rrun/ComparisonScript.h"
#include "rrun/ScriptValues.h"
#include "support/ModelParts.h"

namespace {

using Random = ModelPair::Random;
using Model = ModelPair::Model;

// The columns of every case: the response, the random factors, the fixed
// factors and covariates, some with titles R cannot take as they stand.
enum Column : unsigned { Y, P, Item, Cond, Cov, Time, Odd, Bidi, Quoted, Keyword };
// Each title stands at the index of its Column enumerator, so Time, which is 5, finds "reaction
// time". A title added or moved here needs the same change in the enum, or the cases below name
// the wrong columns.
const std::vector<std::string> kTitles = {
    "y",          "participant",     "item",          "cond", "cov", "reaction time",
    "a`b\\c + d", "co\xE2\x80\xAEv", "\"two words\"", "if"};

// The reader and the script are given these names, while windowCode starts from the raw title.
// Both must lead to the same name for the window's text to be read back.
std::vector<std::string> names() {
  std::vector<std::string> all;
  for (const std::string& title : kTitles) all.push_back(RName::columnName(title));
  return all;
}

// at() throws for an index past the titles, so a term with a stray column fails its test instead
// of reading outside the list.
std::string windowCode(unsigned column) { return RName::code(kTitles.at(column)); }

using ModelParts::correlated;
using ModelParts::intercept;
using ModelParts::term;
using ModelParts::uncorrelated;

// Each row serves two tests: the model is rendered into both texts, and the window's text is
// parsed back into the model. A row added here has to hold in both directions.
struct RenderCase {
  const char* what;
  Model model;
  const char* window;  // the right-hand side the window shows
  const char* script;  // the same in the script
};

// A model lists its fixed terms first, then its random ones. Without fixed terms a random part
// still opens with " + ", as in the first row. Interactions are written by column index:
// term({Time, Cond, Cov}) holds 5, 3 and 4 and becomes cond:cov:`reaction time`. The two texts
// differ only in the Bidi row, where the script's cov_2 stays distinct from the column cov.
std::vector<RenderCase> renderCases() {
  const ModelTerm cond = term({Cond}), cov = term({Cov});
  return {
      {"an intercept alone", {{}, {intercept(P)}}, " + (1|participant)", " + (1|participant)"},
      {"fixed terms and two intercepts",
       {{cond, cov}, {intercept(P), intercept(Item)}},
       "cond + cov + (1|participant) + (1|item)",
       "cond + cov + (1|participant) + (1|item)"},
      {"correlated slopes",
       {{cond}, {correlated(P, {cond, cov})}},
       "cond + (cond + cov|participant)",
       "cond + (cond + cov|participant)"},
      {"uncorrelated slopes", {{cov}, {uncorrelated(Item, {cov})}}, "cov + (cov||item)", "cov + (cov||item)"},
      {"an interaction in column order, also as a slope",
       {{cond, cov, term({Cov, Cond})}, {correlated(P, {term({Cov, Cond})})}},
       "cond + cov + cond:cov + (cond:cov|participant)",
       "cond + cov + cond:cov + (cond:cov|participant)"},
      {"a covariate with a blank and a three-way interaction",
       {{term({Time}), term({Time, Cond, Cov})}, {intercept(P)}},
       "`reaction time` + cond:cov:`reaction time` + (1|participant)",
       "`reaction time` + cond:cov:`reaction time` + (1|participant)"},
      {"backquote, backslash and plus in a title",
       {{term({Odd})}, {uncorrelated(P, {term({Odd})})}},
       "`a\\`b\\\\c + d` + (`a\\`b\\\\c + d`||participant)",
       "`a\\`b\\\\c + d` + (`a\\`b\\\\c + d`||participant)"},
      {"a quoted title and a reserved word",
       {{term({Quoted}), term({Keyword})}, {intercept(P)}},
       "`two words` + `if` + (1|participant)",
       "`two words` + `if` + (1|participant)"},
      {"a title R refuses in code gets the script's name",
       {{term({Bidi}), term({Cond, Bidi})}, {correlated(P, {term({Bidi})}), intercept(Item)}},
       "`co\xE2\x80\xAEv` + cond:`co\xE2\x80\xAEv` + (`co\xE2\x80\xAEv`|participant) + (1|item)",
       "cov_2 + cond:cov_2 + (cov_2|participant) + (1|item)"},
      {"no term at all", {{}, {}}, "", ""},
  };
}

// A script's values for the models, of the columns above.
ScriptValues scriptValues(const ModelPair& models) {
  ScriptValues parts;
  parts.dataFile = "data.csv";
  parts.separator = ",";
  parts.encoding = "UTF-8";
  parts.columns = names();
  parts.termColumns = names();
  parts.response = "y";
  parts.numberColumns = {"y", "cov"};
  parts.models = {{"lmm.model_1", "Model A", "a.txt", "a.pdf", "a.pdf", "", ""},
                  {"lmm.model_2", "Model B", "b.txt", "b.pdf", "b.pdf", "", ""}};
  parts.terms = models;
  return parts;
}

// The search includes the line break before the line, so text in mid-line does not match, and
// neither does the script's very first line. With breaks at 1 and 8 the line starts at 2 and has 8
// - 1 - 1 = 6 characters. If no break follows, the count is huge and substr stops at the end of
// the text.
std::string lineStarting(const std::string& script, const std::string& start) {
  const std::size_t at = script.find("\n" + start);
  if (at == std::string::npos) return "";
  return script.substr(at + 1, script.find('\n', at + 1) - at - 1);
}

TEST(ModelPairRendering, TheWindowsLinesAndTheScriptsFormulas) {
  // The second model stays the same for every case, so the expected lists also pin which formula
  // comes first.
  const Model other{{term({Cond})}, {intercept(P)}};
  for (const RenderCase& c : renderCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ModelPair::rightHandSide(c.model, windowCode), c.window);
    const ModelPair pair{{c.model, other}};
    EXPECT_EQ(pair.rightHandSides(windowCode),
              (std::vector<std::string>{c.window, "cond + (1|participant)"}));
    const std::string script = ComparisonScript::compose(scriptValues(pair));
    EXPECT_EQ(lineStarting(script, "modelFormulas <- "),
              "modelFormulas <- list(y ~ " + std::string(c.script) + ", y ~ cond + (1|participant))");
  }
}

TEST(ModelPairRendering, TheEffectTheExactTestAddsIsWrittenAloneWithTheScriptsNames) {
  // An effect without a term is a random intercept. With a term it is that slope alone, the 0
  // keeping lme4 from adding an intercept beside it.
  const struct {
    ModelPair::Effect effect;
    const char* window;
    const char* script;
  } cases[] = {
      {{Item, std::nullopt}, "(1|item)", "(1|item)"},
      {{P, term({Cov})}, "(0 + cov|participant)", "(0 + cov|participant)"},
      {{P, term({Bidi})}, "(0 + `co\xE2\x80\xAEv`|participant)", "(0 + cov_2|participant)"},
      {{Item, term({Time})}, "(0 + `reaction time`|item)", "(0 + `reaction time`|item)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ModelPair::effectCode(c.effect, windowCode), c.window);
    // Three of the four effects occur in neither of these models, so the expected text can only
    // come from the effect set below.
    ScriptValues parts =
        scriptValues({{Model{{}, {intercept(P)}}, Model{{}, {intercept(P), intercept(Item)}}}});
    // The optional needs a value before its members can be set through the arrow.
    parts.smallSample = ScriptValues::SmallSample{};
    parts.smallSample->test = "exactRLRT";
    parts.smallSample->added = c.effect;
    const std::string line = lineStarting(ComparisonScript::compose(parts), "smallSample <- ");
    // The closing quote and comma are part of the match, so a term with anything written after it
    // fails.
    EXPECT_NE(line.find(", term = \"" + std::string(c.script) + "\","), std::string::npos) << line;
  }
}

TEST(ModelPairReading, FormulaTextReadsBackIntoTheSameModels) {
  for (const RenderCase& c : renderCases()) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> others;
    const ModelPair read = ModelPair::read({c.window, c.window}, names(), others);
    EXPECT_TRUE(others.empty());
    // The row built from term({Cov, Cond}) is read from "cond:cov" and must still compare equal,
    // so the order in which a term's variables are given cannot matter.
    EXPECT_TRUE(read.models[0] == c.model);
    EXPECT_EQ(read.rightHandSides(windowCode), (std::vector<std::string>{c.window, c.window}));
  }
}

TEST(ModelPairReading, NamesThatAreNoColumnAreKeptAsWritten) {
  std::vector<std::string> others;
  const ModelPair read = ModelPair::read(
      {"NoSuchColumn + (1|participant) + (1|cond:participant)", "(1|participant)"}, names(), others);
  EXPECT_EQ(others, (std::vector<std::string>{"NoSuchColumn", "cond:participant"}));
  // Unknown names are numbered on from the known columns: with ten titles, column 10 is others[0],
  // "NoSuchColumn", and column 11 is others[1], "cond:participant". The latter is kept as one name
  // although both of its halves are columns.
  const auto code = [&others](unsigned column) {
    return column < kTitles.size() ? windowCode(column) : others.at(column - kTitles.size());
  };
  EXPECT_EQ(read.rightHandSides(code),
            (std::vector<std::string>{"NoSuchColumn + (1|participant) + (1|cond:participant)",
                                      " + (1|participant)"}));
}

}  // namespace
