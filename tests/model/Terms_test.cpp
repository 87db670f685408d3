/*
 * Checks the tables of model terms built from the classified columns, the names given to terms and
 * to their kinds, and the highest interaction level that is offered. The table tests share the
 * static state of LMMdata: the store is reset, the titles are set, Classified assigns the roles,
 * and only then do the Create builders read the result. The naming tests for terms mostly need the
 * titles alone. The tests of kinds, of TermInfo and of OfferedTopLevel work on plain values and
 * leave the store untouched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/LMMdata.h"
#include "data/RName.h"
#include "model/Create.h"
#include "model/ModelPair.h"
#include "model/TermInfo.h"
#include "model/TermType.h"
#include "support/TestFiles.h"

namespace {

// Columns: the response first, then the participant, then `fixedTitles`.
void classifyWithFixed(const std::vector<std::string>& fixedTitles) {
  // Starting from a reset lets one test classify several times without roles left over from the
  // time before.
  TestFiles::resetDataStore();
  LMMdata::m_ColumnTitleVec = {"RT", "Participant"};
  for (const std::string& title : fixedTitles) LMMdata::m_ColumnTitleVec.push_back(title);
  const std::size_t n = LMMdata::m_ColumnTitleVec.size();
  // The first two arguments are the columns of the participant and the response. The participant
  // counts as random even though its flag is false here. A failed ASSERT leaves only this helper,
  // and the calling test goes on.
  ASSERT_TRUE(LMMdata::Classified(1, 0, std::vector<bool>(n, false), std::vector<bool>(n, false)));
}

std::vector<std::string> names(const std::vector<ModelTerm>& terms) {
  std::vector<std::string> result;
  for (const ModelTerm& term : terms) result.push_back(term.getString());
  return result;
}

// Multiplying before dividing keeps each division exact, since the value after step i is itself a
// binomial coefficient. For n = 5 and k = 2 it goes 1 * 4 / 1 = 4, then 4 * 5 / 2 = 10.
unsigned long long binomial(unsigned n, unsigned k) {
  unsigned long long value = 1;
  for (unsigned i = 1; i <= k; ++i) value = value * (n - k + i) / i;
  return value;
}

// Compares column indices, not titles, so {2, 3} comes before {2, 4} and {3, 4}. The comparison is
// strict, so a repeated term fails as well; a list of none or one passes.
bool lexicographicallyAscending(const std::vector<ModelTerm>& terms) {
  for (std::size_t i = 1; i < terms.size(); ++i)
    if (!(terms[i - 1].m_Variables < terms[i].m_Variables)) return false;
  return true;
}

}  // namespace

class TermTableBySize : public testing::TestWithParam<unsigned> {};

TEST_P(TermTableBySize, HoldsEveryCombinationOncePerLevelInLexicographicOrder) {
  const unsigned n = GetParam();
  std::vector<std::string> titles;
  for (unsigned i = 0; i < n; ++i) titles.push_back(std::string(1, static_cast<char>('A' + i)));
  classifyWithFixed(titles);

  const TermTable table = Create::BuildTermTable();
  // One entry for each fixed level plus the random one, so without fixed variables the table still
  // has one entry.
  ASSERT_EQ(table.size(), n + 1);
  EXPECT_EQ(table.begin()->first.getInteractionLevel(), -1);
  ASSERT_EQ(table.begin()->second.size(), 1u);
  EXPECT_EQ(table.begin()->second[0].m_Variables, std::vector<unsigned>{1});

  int expectedLevel = -1;
  std::size_t fixedTerms = 0;
  for (const auto& [kind, terms] : table) {
    // The increment after the comparison walks -1, 0, 1 and so on, so a missing level or one out
    // of order fails.
    EXPECT_EQ(kind.getInteractionLevel(), expectedLevel++);
    if (kind.getInteractionLevel() < 0) continue;
    // A level counts the variables beyond the first: level 1 holds pairs, which for five fixed
    // variables makes 10 terms.
    const unsigned size = static_cast<unsigned>(kind.getInteractionLevel()) + 1;
    EXPECT_EQ(terms.size(), binomial(n, size)) << "level " << kind.getInteractionLevel();
    EXPECT_TRUE(lexicographicallyAscending(terms));
    for (const ModelTerm& term : terms) {
      EXPECT_EQ(term.getOrder(), kind.getInteractionLevel());
      for (unsigned variable : term.m_Variables) EXPECT_GE(variable, 2u);  // never response or participant
    }
    fixedTerms += terms.size();
  }
  // Every non-empty subset of the fixed variables is one term: for five, 5 + 10 + 10 + 5 + 1 = 31
  // = 2^5 - 1.
  EXPECT_EQ(fixedTerms, (std::size_t{1} << n) - 1);
}

INSTANTIATE_TEST_SUITE_P(ZeroToFiveFixed, TermTableBySize, testing::Values(0u, 1u, 2u, 3u, 4u, 5u));

TEST(TermTable, ThreeFixedVariablesAreNamedInLexicographicOrder) {
  TestFiles::resetDataStore();
  LMMdata::m_ColumnTitleVec = {"P", "A", "RT", "B", "C"};
  // The response sits between the fixed columns, which are therefore 1, 3 and 4. This is why A:C
  // below holds {1, 4}: terms keep indices into all columns, not positions among the fixed ones.
  ASSERT_TRUE(LMMdata::Classified(0, 2, {true, false, false, false, false}, std::vector<bool>(5, false)));

  EXPECT_EQ(names(Create::FixedTerms(0)), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(names(Create::FixedTerms(1)), (std::vector<std::string>{"A:B", "A:C", "B:C"}));
  EXPECT_EQ(names(Create::FixedTerms(2)), (std::vector<std::string>{"A:B:C"}));
  EXPECT_EQ(Create::FixedTerms(1)[1].m_Variables, (std::vector<unsigned>{1, 4}));
}

TEST(TermTable, OrderAtOrAboveTheNumberOfFixedVariablesIsEmpty) {
  classifyWithFixed({"A", "B", "C"});
  // Three variables reach order 2 at most, with all of them in one term; higher orders give an
  // empty list instead of an error.
  for (unsigned order : {3u, 4u, 40u}) EXPECT_TRUE(Create::FixedTerms(order).empty()) << order;
}

TEST(TermTable, OnlyRandomColumnsBesideTheResponseGiveOnlyTheRandomEntry) {
  TestFiles::resetDataStore();
  LMMdata::m_ColumnTitleVec = {"Participant", "RT", "Item"};
  // Participant and Item are both flagged random, so no fixed column is left and the table has no
  // fixed levels at all, not even empty ones.
  ASSERT_TRUE(LMMdata::Classified(0, 1, {true, false, true}, std::vector<bool>(3, false)));

  for (unsigned order : {0u, 1u, 2u}) EXPECT_TRUE(Create::FixedTerms(order).empty());
  const TermTable table = Create::BuildTermTable();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.begin()->first, TermType(-1));
  EXPECT_EQ(names(table.begin()->second), (std::vector<std::string>{"Participant", "Item"}));
}

TEST(TermTable, BuildersReadTheStoreAnewOnEveryCall) {
  classifyWithFixed({"A", "B"});
  EXPECT_EQ(Create::FixedTerms(0).size(), 2u);
  classifyWithFixed({"A", "B", "C"});
  EXPECT_EQ(Create::FixedTerms(0).size(), 3u);
  // Repeating the call with an unchanged store shows that results do not pile up from call to
  // call.
  EXPECT_EQ(Create::FixedTerms(0).size(), 3u);
}

TEST(ModelTermName, ListsTitlesInColumnOrderWhateverTheStoredOrder) {
  TestFiles::resetDataStore();
  LMMdata::m_ColumnTitleVec = {"c0", "first", "c2", "c3", "second"};
  struct Case {
    std::vector<unsigned> variables;
    std::string name;
  };
  // An index without a title is left out together with its colon, so {9, 2} gives "c2", while a
  // repeated index is written twice. The order is the number of variables less one, hence -1 for
  // the empty term below.
  const std::vector<Case> cases = {
      {{4, 1}, "first:second"}, {{1, 4}, "first:second"},
      {{1, 1}, "first:first"},  {{9}, ""},
      {{9, 2}, "c2"},           {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ModelTerm(c.variables).getString(), c.name);
  EXPECT_EQ(ModelTerm(3u).getString(), "c3");
  EXPECT_EQ(ModelTerm().getOrder(), -1);
  EXPECT_EQ(ModelTerm(std::vector<unsigned>{4, 1}).getOrder(), 1);

  LMMdata::m_ColumnTitleVec.clear();
  EXPECT_EQ(ModelTerm(std::vector<unsigned>{0, 1}).getString(), "");
}

// Names are shown as R names the columns: spaces and punctuation stay, the
// quotes a file puts around a title go, as they do in the formulas.
TEST(ModelTermName, ShowsTitlesByTheNamesRGivesThem) {
  classifyWithFixed({"reaction time (ms)", "A&B", "\"quoted\""});
  EXPECT_EQ(names(Create::FixedTerms(0)), (std::vector<std::string>{"reaction time (ms)", "A&B", "quoted"}));
  EXPECT_EQ(Create::FixedTerms(2)[0].getString(), "reaction time (ms):A&B:quoted");
}

TEST(ModelTermFormula, QuotesEveryTitleThatIsNotAPlainRName) {
  TestFiles::resetDataStore();
  LMMdata::m_ColumnTitleVec = {"A",      "b.2_x",    "reaction time", "if", "x[system(\"id\")]",
                               "a`b\\c", "\"Cond\"", "\"two words\""};
  struct Case {
    std::vector<unsigned> variables;
    std::string formula;
  };
  // The file's quotes are dropped before the name is judged, so "Cond" needs no backquotes but
  // "two words" does. Inside backquotes, a backquote or backslash gets a backslash in front. The
  // last case sorts {7, 0, 2} into columns 0, 2, 7.
  const std::vector<Case> cases = {
      {{0}, "A"},
      {{1, 0}, "A:b.2_x"},
      {{2}, "`reaction time`"},
      {{3}, "`if`"},
      {{4}, "`x[system(\"id\")]`"},
      {{5}, "`a\\`b\\\\c`"},
      {{6}, "Cond"},
      {{7, 0, 2}, "A:`reaction time`:`two words`"},
  };
  const auto code = [](unsigned column) { return RName::code(LMMdata::m_ColumnTitleVec.at(column)); };
  for (const Case& c : cases) EXPECT_EQ(ModelPair::termCode(ModelTerm(c.variables), code), c.formula);
  EXPECT_EQ(ModelTerm(std::vector<unsigned>{2, 0}).getString(), "A:reaction time");
}

TEST(TermTypeName, ComposesOrdinalsAsWritten) {
  struct Case {
    int level;
    std::string name;
  };
  // Only levels 1, 2 and 3 take st, nd and rd; the higher levels listed all take th, 21 and 103
  // included.
  const std::vector<Case> cases = {
      {-1, "Random Main Effects"},
      {0, "Fixed Main Effects"},
      {1, "Fixed 1st Order Interaction"},
      {2, "Fixed 2nd Order Interaction"},
      {3, "Fixed 3rd Order Interaction"},
      {4, "Fixed 4th Order Interaction"},
      {5, "Fixed 5th Order Interaction"},
      {11, "Fixed 11th Order Interaction"},
      {12, "Fixed 12th Order Interaction"},
      {13, "Fixed 13th Order Interaction"},
      {21, "Fixed 21th Order Interaction"},
      {22, "Fixed 22th Order Interaction"},
      {103, "Fixed 103th Order Interaction"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TermType::createName(c.level), c.name);
    EXPECT_EQ(TermType(c.level).getName(), c.name);
    EXPECT_EQ(TermType(c.level).getInteractionLevel(), c.level);
  }
}

TEST(TermTypeOrder, ComparesByLevelAlone) {
  TermType a(2);
  TermType b(2);
  // With different names and equal levels, an operator that looked at the name would fail here.
  b.m_Name = "another name";
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_FALSE(a < b);
  EXPECT_TRUE(a <= b && a >= b);
  EXPECT_TRUE(TermType(-1) < TermType(0));
  EXPECT_TRUE(TermType(3) > TermType(1));
  EXPECT_TRUE(TermType(0) != TermType(1));
}

TEST(TermInfoFields, StoresLevelRandomFlagFactorAndName) {
  // Name and factor are both strings, so swapping them would compile; the distinct values catch
  // it.
  const TermInfo info(3, "A:B", true, "Participant");
  EXPECT_EQ(info.m_Level, 3u);
  EXPECT_TRUE(info.m_IsRandom);
  EXPECT_EQ(info.m_Factor, "Participant");
  EXPECT_EQ(info.m_Name, "A:B");
}

TEST(OfferedTopLevel, EveryLevelWhileTheMenusStaySmallElseTheHighestThatFits) {
  struct Case {
    std::size_t fixed;
    std::size_t random;
    int top;
  };
  // The result is a level, so -1 means no fixed variables, and main effects stay at 0 even for
  // 100000. Ten variables make 1023 terms. By the item count in the next test, six random factors
  // give 2 * (7 * 1023 + 12) = 14346 items and keep level 9; seven give 16396, and the top drops
  // to 8.
  const std::vector<Case> cases = {
      {0, 2, -1}, {1, 2, 0},  {4, 2, 3},  {10, 1, 9},   {10, 2, 9},     {10, 6, 9},
      {10, 7, 8}, {11, 2, 4}, {12, 2, 3}, {15, 2, 2},   {18, 1, 2},     {20, 2, 1},
      {38, 1, 1}, {40, 2, 1}, {64, 1, 0}, {3000, 1, 0}, {100000, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Create::OfferedTopLevel(c.fixed, c.random), c.top)
        << c.fixed << " fixed, " << c.random << " random";
}

TEST(OfferedTopLevel, KeepsEveryTermMenuAndTheWholeWindowWithinTheirLimits) {
  for (std::size_t n : {11u, 12u, 15u, 20u, 40u, 63u})
    for (std::size_t r : {1u, 2u, 5u, 20u}) {
      const int top = Create::OfferedTopLevel(n, r);
      std::size_t terms = 0;
      for (int level = 0; level <= top; ++level) terms += binomial(n, level + 1);
      EXPECT_LE(terms, Create::MenuTermLimit) << n << " fixed, " << r << " random";
      // The terms appear once in the fixed menu and once per random factor as slopes, and all of
      // it twice, for the two models. With 11 fixed and 2 random the top is 4, so 1023 terms give
      // 2 * (3 * 1023 + 4) = 6146 items.
      EXPECT_LE(2 * ((1 + r) * terms + 2 * r), Create::WindowItemLimit) << n << " fixed, " << r << " random";
      if (top + 1 < static_cast<int>(n)) {  // one level more would not fit
        // Level top + 1 combines top + 2 variables: for 11 fixed and a top of 4, 1023 + 462 = 1485
        // terms. Exceeding either limit is reason enough to stop below it.
        const std::size_t more = terms + binomial(n, top + 2);
        EXPECT_TRUE(more > Create::MenuTermLimit || 2 * ((1 + r) * more + 2 * r) > Create::WindowItemLimit);
      }
    }
}
